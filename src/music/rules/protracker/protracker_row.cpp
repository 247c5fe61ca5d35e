// A channel's rows and ticks in the order ProTracker's replay works
// through them. The channel keeps ProTracker's own values: period and
// volume are the note's (n_period, n_volume); period_offset and
// volume_offset hold what the Amiga's registers play beyond them, and
// persist, as the registers do, until an effect writes them again.
#include <algorithm>

#include "music/play_state.h"
#include "music/rules/protracker/protracker_periods.h"
#include "music/rules/protracker/protracker_rules.h"

namespace {
// ProTracker's three octaves: 36 periods from column 12, then a 0, the
// table of each finetune following the last; an arpeggio beyond the top
// reads on into them.
constexpr int kFirstColumn = 12;
constexpr int kTableNotes = 36;
constexpr int kTableStride = 37;
constexpr int32_t kLowestPeriod = 113;
constexpr int32_t kHighestPeriod = 856;
// Many-channel songs came from PC trackers, which played five octaves.
constexpr int32_t kWideLowestPeriod = 54;
constexpr int32_t kWideHighestPeriod = 1814;
// ProTracker's C-1 is note 37 (see mod_loader.cpp), the first column note 25.
constexpr int kColumnNote0 = 25;

constexpr uint8_t kVibratoSine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
                                      255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

bool wide(const Module* m) { return m->channel_count != 4; }

int32_t lowest(const Module* m) { return wide(m) ? kWideLowestPeriod : kLowestPeriod; }
int32_t highest(const Module* m) { return wide(m) ? kWideHighestPeriod : kHighestPeriod; }

// Entry i of a finetune's table as laid out in ProTracker's memory.
int32_t table_entry(int finetune, int i) {
    while (i >= kTableStride && finetune < 15) {
        i -= kTableStride;
        finetune += 1;
    }
    if (i < kTableNotes) return kProtrackerPeriods[finetune][kFirstColumn + i];
    return 0;
}

int entry_count(const Module* m) { return wide(m) ? kPeriodColumns : kTableStride; }

int32_t entry(const Module* m, int finetune, int i) {
    if (!wide(m)) return table_entry(finetune, i);
    return kProtrackerPeriods[finetune][std::clamp(i, 0, kPeriodColumns - 1)];
}

// The table position of a note: ProTracker finds the first period not
// above the cell's, so notes beyond its octaves land on its ends.
int note_index(const Module* m, uint8_t note) {
    if (wide(m)) return std::clamp(note - kColumnNote0, 0, kPeriodColumns - 1);
    return std::clamp(note - kColumnNote0 - kFirstColumn, 0, kTableNotes);
}

int finetune_of(const Sample* sample) { return (sample->finetune >> 4) & 15; }

int32_t note_period(const Module* m, const Channel* c, uint8_t note) {
    return entry(m, c->note_finetune, note_index(m, note));
}

int32_t counter(const Module* m) { return m->speed > 0 ? m->tick % m->speed : m->tick; }

// The register period back to the note's.
void per_nop(Channel* c) { c->period_offset = 0; }

void set_volume(Channel* c, int32_t volume) {
    c->volume = std::clamp(volume, 0, 64);
    c->volume_offset = 0;
}

void set_register_period(Channel* c, int32_t period) { c->period_offset = period - c->period; }

// Starts the channel's sample from where 9xx left its start; past its
// end, a looped sample plays its loop and another stays silent.
void trigger(Channel* c, const Sample* sample) {
    c->period_offset = 0;
    c->swap_pending = 0;
    if (c->sample_start >= static_cast<int32_t>(sample->length) && sample->length > 0) {
        if (sample->loop_mode != kLoopForward) {
            c->update_flags |= kUpdateStop;
            return;
        }
        c->voice->start_offset = sample->loop_start;
    } else {
        c->voice->start_offset = static_cast<uint32_t>(c->sample_start);
    }
    c->update_flags |= kUpdateTrigger | kUpdatePanning;
}

// 9xx moves the start of the channel's next notes; beyond what is left of
// the sample, the note gets a single word.
void sample_offset(Channel* c, const Sample* sample, uint8_t param) {
    if (param) c->sample_offset_memory = param;
    const int32_t offset = c->sample_offset_memory * 256;
    const int32_t left = static_cast<int32_t>(sample->length) - c->sample_start;
    if (offset < left) {
        c->sample_start += offset;
    } else {
        c->sample_start = INT32_MAX / 2;
    }
}

void volume_slide(Channel* c, uint8_t param) {
    const int32_t up = param >> 4;
    set_volume(c, up ? c->volume + up : c->volume - (param & 15));
}

void porta_up(const Module* m, Channel* c, int32_t amount) {
    c->period = std::max(c->period - amount, lowest(m));
    per_nop(c);
}

void porta_down(const Module* m, Channel* c, int32_t amount) {
    c->period = std::min(c->period + amount, highest(m));
    per_nop(c);
}

// The target is the note's period in the channel's finetune; reaching it
// clears it, so a later 3xx slides nowhere.
void set_tone_porta(const Module* m, Channel* c, uint8_t note) {
    int i = note_index(m, note);
    // ProTracker steps one note back in a negative finetune's table.
    if ((c->note_finetune & 8) && i > 0) i -= 1;
    c->porta_target = entry(m, c->note_finetune, i);
    c->porta_direction = c->porta_target < c->period ? kPortaPeriodDown : kPortaPeriodUp;
    if (c->porta_target == c->period) c->porta_target = 0;
}

void tone_porta(const Module* m, Channel* c) {
    if (c->porta_target == 0) return;
    if (c->porta_direction == kPortaPeriodDown) {
        c->period -= c->porta_speed;
        if (c->period <= c->porta_target) {
            c->period = c->porta_target;
            c->porta_target = 0;
        }
    } else {
        c->period += c->porta_speed;
        if (c->period >= c->porta_target) {
            c->period = c->porta_target;
            c->porta_target = 0;
        }
    }
    int32_t played = c->period;
    if (c->glissando) {
        const int count = entry_count(m);
        int i = 0;
        while (i < count - 1 && entry(m, c->note_finetune, i) > played) ++i;
        played = entry(m, c->note_finetune, i);
    }
    set_register_period(c, played);
}

int32_t wave_value(uint8_t waveform, int8_t position, int8_t ramp_sign) {
    const int index = (position >> 2) & 31;
    switch (waveform & 3) {
        case 0: return kVibratoSine[index];
        case 1: return ramp_sign < 0 ? 255 - index * 8 : index * 8;
        default: return 255;
    }
}

void vibrato(Channel* c) {
    const int32_t delta = wave_value(c->waveform_control & 15, c->vibrato_position, c->vibrato_position) * c->vibrato_depth >> 7;
    set_register_period(c, c->vibrato_position < 0 ? c->period - delta : c->period + delta);
    c->vibrato_position = static_cast<int8_t>(c->vibrato_position + c->vibrato_speed * 4);
}

// Its ramp follows the vibrato's phase, not its own.
void tremolo(Channel* c) {
    const int32_t delta = wave_value(c->waveform_control >> 4, c->tremolo_position, c->vibrato_position) * c->tremolo_depth >> 6;
    const int32_t played = std::clamp(c->tremolo_position < 0 ? c->volume - delta : c->volume + delta, 0, 64);
    c->volume_offset = played - c->volume;
    c->tremolo_position = static_cast<int8_t>(c->tremolo_position + c->tremolo_speed * 4);
}

void arpeggio(const Module* m, Channel* c, uint8_t param) {
    const int step = counter(m) % 3;
    if (step == 0) {
        per_nop(c);
        return;
    }
    const int semitones = step == 1 ? param >> 4 : param & 15;
    const int count = entry_count(m);
    for (int i = 0; i < count; ++i) {
        if (entry(m, c->note_finetune, i) <= c->period) {
            set_register_period(c, entry(m, c->note_finetune, i + semitones));
            return;
        }
    }
}

// The E commands, on the row's first tick (count 0) and on the others.
void e_commands(const Module* m, Channel* c, const PatternCell& cell, const Sample* sample, int32_t count) {
    const uint8_t x = cell.param >> 4, y = cell.param & 15;
    switch (x) {
        case 0x1:
            if (count == 0) porta_up(m, c, y);
            break;
        case 0x2:
            if (count == 0) porta_down(m, c, y);
            break;
        case 0x3: c->glissando = y; break;
        case 0x4: c->waveform_control = static_cast<uint8_t>((c->waveform_control & 0xF0) | y); break;
        case 0x5: c->note_finetune = static_cast<int8_t>(y); break;
        case 0x7: c->waveform_control = static_cast<uint8_t>((c->waveform_control & 0x0F) | y << 4); break;
        case 0x9:
            // Not on the first tick of a note.
            if (y == 0 || (count == 0 && cell.note != 0) || count % y != 0) break;
            trigger(c, sample);
            break;
        case 0xA:
            if (count == 0) set_volume(c, c->volume + y);
            break;
        case 0xB:
            if (count == 0) set_volume(c, c->volume - y);
            break;
        case 0xC:
            if (count == y) set_volume(c, 0);
            break;
        case 0xD:
            if (count == y && cell.note != 0) trigger(c, sample);
            break;
        default: break;  // E0 (the filter), E6 and EE (the flow), E8, EF
    }
}

// The row's first-tick effects; the others set the register period back.
void more_effects(const Module* m, Channel* c, const PatternCell& cell, const Sample* sample) {
    switch (cell.effect) {
        case kEffectSampleOffset: sample_offset(c, sample, cell.param); break;
        case kEffectPositionJump:
        case kEffectPatternBreak:
        case kEffectSetSpeedTempo: break;
        case kEffectExtended: e_commands(m, c, cell, sample, 0); break;
        case kEffectSetVolume: set_volume(c, cell.param); break;
        default: per_nop(c);
    }
}

Sample* channel_sample(const Module* m, const Channel* c) { return replay_lookup(m, c).sample; }

// Paula plays a sample to its end and then the loop its registers name:
// a sample number without a note changes that loop, so once the playing
// sample has ended, the new sample's loop sounds (a sample without a loop
// stays silent). Heard here from the tick after the end.
void follow_swap(Channel* c, const Sample* sample) {
    if (!c->swap_pending) return;
    const Voice* v = c->voice;
    if (v->sample) {
        // A looped sample ends where its loop wraps.
        const auto frame = static_cast<uint32_t>(v->position >> 32);
        const bool wrapped = v->sample->loop_mode == kLoopForward && frame < c->swap_seen;
        c->swap_seen = frame;
        if (!wrapped) return;
        if (sample->loop_mode != kLoopForward) {
            c->swap_pending = 0;
            c->update_flags |= kUpdateStop;
            return;
        }
    }
    c->swap_pending = 0;
    if (sample->loop_mode != kLoopForward) return;
    c->voice->start_offset = sample->loop_start;
    c->update_flags |= kUpdateTrigger | kUpdatePanning;
}

void finish(Module* m, Channel* c) {
    c->update_flags |= kUpdatePitch | kUpdateVolume;
    const Sample* sample = channel_sample(m, c);
    if (!(c->update_flags & (kUpdateTrigger | kUpdateStop))) follow_swap(c, sample);
    // Period 0 (an arpeggio past the table) leaves Paula on one value.
    const int32_t keep = c->volume_offset;
    if (c->period + c->period_offset <= 0) c->volume_offset = -c->volume;
    voice_update(c, const_cast<Sample*>(sample), m, kProtrackerVoice);
    c->volume_offset = keep;
}

int channel_index(const Module* m, const Channel* c) { return static_cast<int>(c - m->play->channels); }
}  // namespace

void protracker_row_channel(Module* m, Channel* c, const PatternCell* stored) {
    const PatternCell& cell = *stored;
    c->update_flags = 0;
    if (cell.note == 0 && cell.instrument == 0 && cell.effect == 0 && cell.param == 0) per_nop(c);
    if (cell.instrument != 0 && cell.instrument <= m->instrument_count) {
        c->swap_pending = cell.note == 0 ? cell.instrument : 0;
        c->swap_seen = static_cast<uint32_t>(c->voice->position >> 32);
        c->latched_instrument = static_cast<uint8_t>(cell.instrument - 1);
        c->latched_note = 0;
        const Sample* sample = channel_sample(m, c);
        c->sample_start = 0;
        c->note_finetune = static_cast<int8_t>(finetune_of(sample));
        set_volume(c, sample->volume);
    }
    const Sample* sample = channel_sample(m, c);
    if (cell.note == 0) {
        more_effects(m, c, cell, sample);
    } else if (cell.effect == kEffectTonePortamento || cell.effect == kEffectTonePortamentoVolumeSlide) {
        set_tone_porta(m, c, cell.note);
        more_effects(m, c, cell, sample);
    } else {
        const uint8_t x = cell.param >> 4;
        if (cell.effect == kEffectExtended && x == kExtendedSetFinetune) c->note_finetune = static_cast<int8_t>(cell.param & 15);
        // 9xx is taken before the note starts, and again after: the next
        // note without a sample number starts twice as far in.
        if (cell.effect == kEffectSampleOffset) more_effects(m, c, cell, sample);
        const int32_t playing = c->period + c->period_offset;
        c->period = note_period(m, c, cell.note);
        if (cell.effect == kEffectExtended && x == kExtendedNoteDelay) {
            set_register_period(c, playing);
        } else {
            if (!(c->waveform_control & 0x04)) c->vibrato_position = 0;
            if (!(c->waveform_control & 0x40)) c->tremolo_position = 0;
            trigger(c, sample);
        }
        more_effects(m, c, cell, sample);
    }
    finish(m, c);
}

void protracker_tick_channel(Module* m, Channel* c, const PatternCell* stored) {
    const PatternCell& cell = *stored;
    c->update_flags = 0;
    const Sample* sample = channel_sample(m, c);
    const uint8_t param = cell.param;
    if (cell.effect == 0 && param == 0) {
        per_nop(c);
        finish(m, c);
        return;
    }
    switch (cell.effect) {
        case kEffectArpeggio: arpeggio(m, c, param); break;
        case kEffectPortamentoUp: porta_up(m, c, param); break;
        case kEffectPortamentoDown: porta_down(m, c, param); break;
        case kEffectTonePortamento:
            if (param) c->porta_speed = param;
            tone_porta(m, c);
            break;
        case kEffectVibrato:
            if (param & 15) c->vibrato_depth = param & 15;
            if (param >> 4) c->vibrato_speed = param >> 4;
            vibrato(c);
            break;
        case kEffectTonePortamentoVolumeSlide:
            tone_porta(m, c);
            volume_slide(c, param);
            break;
        case kEffectVibratoVolumeSlide:
            vibrato(c);
            volume_slide(c, param);
            break;
        case kEffectExtended: e_commands(m, c, cell, sample, counter(m)); break;
        default:
            per_nop(c);
            if (cell.effect == kEffectTremolo) {
                if (param & 15) c->tremolo_depth = param & 15;
                if (param >> 4) c->tremolo_speed = param >> 4;
                tremolo(c);
            } else if (cell.effect == kEffectVolumeSlide) {
                volume_slide(c, param);
            }
            break;
    }
    finish(m, c);
}

// B, D, E6, EE and F. A pattern delay is counted in rows until the row's
// last channel, when the speed is known; a jump on a delayed row lands one
// row further, as ProTracker moves on from the target once per repetition.
void protracker_flow_row(Module* m, Channel* c, const PatternCell* cell) {
    const uint8_t param = cell->param;
    const uint8_t x = param >> 4, y = param & 15;
    switch (cell->effect) {
        case kEffectPositionJump: flow_position_jump(m, param); break;
        case kEffectPatternBreak:
            m->next_row = 10 * x + y;
            if (m->next_row > 63) m->next_row = 0;
            if (!m->play->jump_mark) m->next_order = m->order + 1 >= m->song_length ? 0 : m->order + 1;
            break;
        case kEffectExtended:
            if (x == kExtendedPatternLoop) {
                if (flow_pattern_loop(m, c, y)) m->play->loop_jump_row = c->pattern_loop_row;
            } else if (x == kExtendedPatternDelay) {
                m->pattern_delay = y;
            }
            break;
        case kEffectSetSpeedTempo:
            // F00 stopped ProTracker; here it is passed over.
            if (param == 0) break;
            if (param < 32) {
                m->speed = param;
            } else {
                m->next_bpm = param;
            }
            break;
        default: break;
    }
    if (channel_index(m, c) != std::min<int>(m->channel_count, kChannelCount) - 1) return;
    if (m->pattern_delay > 0 && m->next_row >= 0) {
        m->next_row += 1;
        if (m->next_row > 63) {
            m->next_row = 0;
            m->next_order = m->next_order + 1 >= m->song_length ? 0 : m->next_order + 1;
        }
    }
    m->pattern_delay *= m->speed;
}

void protracker_tick_start(Module* m) {
    if (m->next_bpm == 0) return;
    m->bpm = m->next_bpm;
    m->next_bpm = 0;
    m->frames_per_tick = m->rules->frames_per_tick(m->play->geometry.rate, m->bpm);
}

void protracker_song_start(Module* m) {
    m->next_bpm = 0;
    const int count = std::min<int>(m->channel_count, kChannelCount);
    for (int i = 0; i < count; ++i) {
        Channel* c = &m->play->channels[i];
        c->panning = m->channel_panning[i];
        c->volume_envelope_value = 64;
        c->panning_envelope_value = 32;
        c->fadeout_volume = 65536;
    }
}
