// The replay engine: moves the song position, reads rows and applies the XM
// effects and the volume column to the channels, tick by tick.
#include "music/replay.h"

#include <algorithm>
#include <cmath>

#include "music/modulators.h"
#include "music/play_state.h"
#include "music/replay_parts.h"
#include "music/tracker_rules.h"

const Instrument empty_instrument{};

Lookup replay_lookup(const Module* m, const Channel* c) {
    // empty_sample's data is null from the start and stays so; it is
    // shared by every player, so nothing here writes to it.
    if (c->latched_instrument >= m->instrument_count) return {&empty_instrument, &empty_sample};
    const Instrument* instrument = &m->instruments[c->latched_instrument];
    // latched_note stays below kLastNote: notes outside 1 to kLastNote never latch.
    const uint8_t slot = instrument->sample_map[c->latched_note];
    Sample* sample = slot < instrument->slot_count ? instrument->samples[slot] : &empty_sample;
    return {instrument, sample ? sample : &empty_sample};
}

namespace {
// The cells of the row being played, or null when there are none.
const PatternCell* row_cells(const Module* m) {
    if (m->channel_count <= 0) return nullptr;
    const uint8_t pattern_number = m->orders[m->order];
    if (pattern_number >= m->pattern_count) return nullptr;
    const Pattern& pattern = m->patterns[pattern_number];
    // A D may land beyond a shorter pattern's rows: that row is played empty.
    if (!pattern.cells || m->row >= pattern.row_count || m->row < 0) return nullptr;
    return pattern.cells + m->row * m->channel_count;
}

int32_t pattern_rows_at(const Module* m, int32_t order) {
    const uint8_t pattern_number = m->orders[order];
    return pattern_number < m->pattern_count ? m->patterns[pattern_number].row_count : 0;
}

int32_t restart_position(const Module* m) {
    // A restart outside the song plays it from the start.
    return (m->restart_order >= 0 && m->restart_order < m->song_length) ? m->restart_order : 0;
}

}  // namespace

bool replay_is_note(uint8_t note) { return note >= 1 && note <= kLastNote; }

void replay_remember(uint8_t* memory, uint8_t value) {
    if (value != 0) *memory = value;
}

namespace {
// Periods stay far inside the integer range, whatever a song does to them.
void add_period(Channel* c, int32_t delta) {
    constexpr int32_t kLimit = 1 << 30;
    c->period = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(c->period) + delta, -kLimit, kLimit));
}
}  // namespace

void replay_volume_slide_tick(Channel* c) {
    const uint8_t m = c->volume_slide_memory;
    if (m >> 4) {
        c->volume = std::min(c->volume + (m >> 4), 64);
    } else {
        c->volume = std::max(c->volume - (m & 15), 0);
    }
    c->update_flags |= kUpdateVolume;
}

void replay_step_envelopes(Channel* c, const Instrument* instrument) {
    if ((instrument->volume_envelope_flags & kEnvelopeOn) && !c->volume_envelope_finished) {
        envelope_step(c, volume_envelope_state(c), instrument->volume_envelope_flags, instrument->volume_point_count,
                      instrument->volume_envelope, instrument->volume_loop_end, instrument->volume_loop_start,
                      instrument->volume_sustain, kUpdateVolume);
    }
    if ((instrument->panning_envelope_flags & kEnvelopeOn) && !c->panning_envelope_finished) {
        envelope_step(c, panning_envelope_state(c), instrument->panning_envelope_flags,
                      instrument->panning_point_count, instrument->panning_envelope, instrument->panning_loop_end,
                      instrument->panning_loop_start, instrument->panning_sustain, kUpdatePanning);
    }
}

void replay_step_fadeout(Channel* c, const Instrument* instrument) {
    if (!c->key_off) return;
    c->fadeout_volume = std::max(c->fadeout_volume - instrument->fadeout, 0);
    c->update_flags |= kUpdateVolume;
}

void replay_set_envelope_position(Channel* c, const Instrument* instrument, uint8_t param) {
    if (!(instrument->volume_envelope_flags & kEnvelopeOn)) return;
    const EnvelopePoint* t = instrument->volume_envelope;
    const int32_t n = instrument->volume_point_count;
    const int32_t p = param;
    int32_t j = 0;
    // Stops at the last stored point rather than reading the one after it.
    while (j < n - 1 && p > t[j + 1].tick) ++j;
    c->volume_envelope_point = j;
    if (j >= n - 1) {
        c->volume_envelope_value = t[n - 1].value;
        c->volume_envelope_finished = 1;
        return;
    }
    const int32_t ticks = t[j + 1].tick - t[j].tick;
    const int32_t step = ticks == 0 ? 0 : (static_cast<int32_t>(t[j + 1].value) - t[j].value) * 65536 / ticks;
    c->volume_envelope_finished = 0;
    c->volume_envelope_position = p;
    c->volume_envelope_step = step;
    const int64_t fixed = static_cast<int64_t>(t[j].value) * 65536 + static_cast<int64_t>(p - t[j].tick) * step;
    c->volume_envelope_fixed = static_cast<int32_t>(std::clamp<int64_t>(fixed, 0, 64 << 16));
    c->volume_envelope_value = c->volume_envelope_fixed >> 16;
    c->volume_envelope_point = j + 1;
}

void replay_retrigger_volume(Channel* c) {
    int32_t v = c->volume;
    switch (c->retrig_volume_code) {
        case 0: return;
        case 1: v -= 1; break;
        case 2: v -= 2; break;
        case 3: v -= 4; break;
        case 4: v -= 8; break;
        case 5: v -= 16; break;
        case 6: v = 2 * v / 3; break;
        case 7: v >>= 1; break;
        case 9: v += 1; break;
        case 10: v += 2; break;
        case 11: v += 4; break;
        case 12: v += 8; break;
        case 13: v += 16; break;
        case 14: v = 3 * v / 2; break;
        case 15: v *= 2; break;
        default: break;
    }
    c->volume = std::clamp(v, 0, 64);
    c->update_flags |= kUpdateVolume;
}

namespace {
void extended_row(const RowContext& r, uint8_t x, uint8_t y) {
    Channel* c = r.c;
    switch (x) {
        case kExtendedFinePortamentoUp:
            replay_remember(&c->fine_up_memory, y);
            add_period(c, -4 * c->fine_up_memory);
            break;
        case kExtendedFinePortamentoDown:
            replay_remember(&c->fine_down_memory, y);
            add_period(c, 4 * c->fine_down_memory);
            break;
        case kExtendedVibratoWaveform:
            c->waveform_control = static_cast<uint8_t>((c->waveform_control & 0xF0) | y);
            break;
        // Written into the song's sample, so later notes on it keep it. The
        // empty sample is shared by every player and never sounds: it stays as it is.
        case kExtendedSetFinetune:
            if (r.sample != &empty_sample) r.sample->finetune = static_cast<int8_t>(y);
            break;
        case kExtendedTremoloWaveform:
            c->waveform_control = static_cast<uint8_t>((c->waveform_control & 0x0F) | (y << 4));
            break;
        case kExtendedSetPanning:
            c->panning = 16 * y;
            c->update_flags |= kUpdatePanning;
            break;
        case kExtendedFineVolumeUp:
            replay_remember(&c->fine_volume_memory, y);
            c->volume = std::min(c->volume + c->fine_volume_memory, 64);
            c->update_flags |= kUpdateVolume;
            break;
        case kExtendedFineVolumeDown:
            replay_remember(&c->fine_volume_memory, y);
            c->volume = std::max(c->volume - c->fine_volume_memory, 0);
            c->update_flags |= kUpdateVolume;
            break;
        case kExtendedNoteDelay:
            c->update_flags &= ~(kUpdatePitch | kUpdateVolume | kUpdatePanning | kUpdateTrigger);
            c->period = r.saved_period;
            c->volume = r.saved_volume;
            c->panning = r.saved_panning;
            break;
        default: break;
    }
}

// The row effects that decide where the song goes next and how long its
// ticks and rows last: all that a pass through the song without its voices
// follows. True when the cell holds one of them.
bool flow_effect_row(Module* m, Channel* c, const PatternCell* cell) {
    const uint8_t param = cell->param;
    const uint8_t x = param >> 4, y = param & 15;
    switch (cell->effect) {
        case kEffectPositionJump:
            m->next_row = 0;
            m->next_order = param >= m->song_length ? 0 : param;
            m->play->jump_mark = true;
            return true;
        case kEffectPatternBreak:
            m->next_row = 10 * x + y;
            if (m->next_row > 63) m->next_row = 0;
            if (!m->play->jump_mark) m->next_order = m->order + 1;
            if (m->next_order >= m->song_length) m->next_order = 0;
            return true;
        case kEffectExtended:
            if (x == kExtendedPatternLoop) {
                if (y == 0) {
                    c->pattern_loop_row = m->row;
                } else {
                    if (c->pattern_loop_count == 0) c->pattern_loop_count = y; else c->pattern_loop_count -= 1;
                    if (c->pattern_loop_count != 0) m->play->loop_jump_row = c->pattern_loop_row;
                }
                return true;
            }
            if (x == kExtendedPatternDelay) {
                m->pattern_delay = y * m->speed;
                return true;
            }
            return false;
        case kEffectSetSpeedTempo:
            if (param < 32) m->speed = param; else replay_set_bpm(m, param);
            return true;
        default: return false;
    }
}
}  // namespace

void replay_effect_row(const RowContext& r) {
    Module* m = r.m;
    Channel* c = r.c;
    if (flow_effect_row(m, c, r.cell)) return;
    const uint8_t param = r.cell->param;
    const uint8_t x = param >> 4, y = param & 15;
    switch (r.cell->effect) {
        case kEffectPortamentoUp: replay_remember(&c->porta_up_memory, param); break;
        case kEffectPortamentoDown: replay_remember(&c->porta_down_memory, param); break;
        case kEffectTonePortamento:
            replay_remember(&c->porta_speed, param);
            c->porta_target = c->note_period;
            c->update_flags &= ~(kUpdatePitch | kUpdateTrigger);
            break;
        case kEffectVibrato:
            if (x) c->vibrato_speed = x;
            if (y) c->vibrato_depth = y;
            vibrato_apply(c);
            break;
        case kEffectTonePortamentoVolumeSlide:
            c->porta_target = c->note_period;
            replay_remember(&c->volume_slide_memory, param);
            c->update_flags &= ~(kUpdatePitch | kUpdateTrigger);
            break;
        case kEffectVibratoVolumeSlide:
            replay_remember(&c->volume_slide_memory, param);
            vibrato_apply(c);
            break;
        case kEffectTremolo:
            if (x) c->tremolo_speed = x;
            if (y) c->tremolo_depth = y;
            break;
        case kEffectSetPanning:
            c->panning = param;
            c->update_flags |= kUpdatePanning;
            break;
        case kEffectSampleOffset: {
            if (param) c->sample_offset_memory = param;
            const uint32_t offset = static_cast<uint32_t>(c->sample_offset_memory) * 256;
            if (offset < r.sample->loop_start + r.sample->loop_length) {
                c->voice->start_offset = offset;
            } else {
                c->update_flags &= ~kUpdateTrigger;
                c->update_flags |= kUpdateRewind;
            }
            break;
        }
        case kEffectVolumeSlide: replay_remember(&c->volume_slide_memory, param); break;
        case kEffectSetVolume:
            c->volume = param;
            c->update_flags |= kUpdateVolume;
            break;
        case kEffectExtended: extended_row(r, x, y); break;
        case kEffectSetGlobalVolume:
            m->global_volume = std::min<int32_t>(param, 64);
            c->update_flags |= kUpdateVolume;
            break;
        case kEffectGlobalVolumeSlide: replay_remember(&m->global_volume_slide, param); break;
        case kEffectSetEnvelopePosition: replay_set_envelope_position(c, r.instrument, param); break;
        case kEffectPanningSlide:
            replay_remember(&c->panning_slide_memory, param);
            if (param) c->update_flags |= kUpdatePanning;
            break;
        case kEffectMultiRetrigger:
            if (param) {
                c->retrig_volume_code = x;
                c->retrig_interval = y;
            }
            break;
        case kEffectTremor:
            if (param) {
                c->tremor_on = static_cast<uint8_t>(x + 1);
                c->tremor_off = static_cast<uint8_t>(y + 1);
            }
            tremor_apply(c);
            break;
        case kEffectExtraFinePortamento:
            if (x == kExtraFinePortamentoUp) {
                replay_remember(&c->extra_fine_up_memory, y);
                add_period(c, -c->extra_fine_up_memory);
            } else if (x == kExtraFinePortamentoDown) {
                replay_remember(&c->extra_fine_down_memory, y);
                add_period(c, c->extra_fine_down_memory);
            }
            break;
        default: break;
    }
}

namespace {
void extended_tick(const RowContext& r, uint8_t x, uint8_t y) {
    Channel* c = r.c;
    const int32_t tick = r.m->tick;
    switch (x) {
        case kExtendedRetrigger:
            if (y && tick % y == 0) c->update_flags |= kUpdatePitch | kUpdateVolume | kUpdateTrigger;
            break;
        case kExtendedNoteCut:
            if (tick == y) {
                c->volume = 0;
                c->update_flags |= kUpdateVolume;
            }
            break;
        case kExtendedNoteDelay:
            if (tick == y) {
                channel_reset(c, r.sample);
                c->period = c->note_period;
                c->update_flags |= kUpdatePitch;
                if (r.cell->volume) volume_column_row(c, r.cell->volume);
                c->update_flags |= kUpdateTrigger;
            } else {
                c->update_flags &= ~(kUpdatePitch | kUpdateVolume | kUpdatePanning | kUpdateTrigger);
            }
            break;
        default: break;
    }
}

void arpeggio_tick(const RowContext& r, uint8_t x, uint8_t y) {
    int32_t semitones = 0;
    switch (r.m->tick % 3) {
        case 1: semitones = x; break;
        case 2: semitones = y; break;
        default: break;
    }
    replay_arpeggio_apply(r.m, r.c, semitones, r.sample->finetune);
}
}  // namespace

void replay_arpeggio_apply(const Module* m, Channel* c, int32_t semitones, int32_t finetune) {
    if (m->flags & kSongLinearFrequencyTable) {
        c->period_offset = 64 * semitones;
    } else {
        c->period_offset = amiga_period(c->real_note + semitones, finetune) - amiga_period(c->real_note, finetune);
    }
    c->update_flags |= kUpdatePitch;
}

void replay_effect_tick(const RowContext& r) {
    Module* m = r.m;
    Channel* c = r.c;
    const uint8_t param = r.cell->param;
    const uint8_t x = param >> 4, y = param & 15;
    switch (r.cell->effect) {
        case kEffectArpeggio:
            if (param) arpeggio_tick(r, x, y);
            break;
        case kEffectPortamentoUp:
            add_period(c, -4 * c->porta_up_memory);
            if (c->period < 56) c->period = 56;
            c->update_flags |= kUpdatePitch;
            break;
        case kEffectPortamentoDown:
            add_period(c, 4 * c->porta_down_memory);
            c->update_flags |= kUpdatePitch;
            break;
        case kEffectTonePortamento: tone_porta_step(c); break;
        case kEffectVibrato:
            vibrato_apply(c);
            vibrato_advance(c);
            break;
        case kEffectTonePortamentoVolumeSlide:
            tone_porta_step(c);
            replay_volume_slide_tick(c);
            break;
        case kEffectVibratoVolumeSlide:
            vibrato_apply(c);
            vibrato_advance(c);
            replay_volume_slide_tick(c);
            break;
        case kEffectTremolo: tremolo_apply(c); break;
        case kEffectVolumeSlide: replay_volume_slide_tick(c); break;
        case kEffectExtended: extended_tick(r, x, y); break;
        case kEffectGlobalVolumeSlide: {
            const uint8_t slide = m->global_volume_slide;
            if (slide >> 4) {
                m->global_volume = std::min(m->global_volume + (slide >> 4), 64);
            } else if (slide & 15) {
                m->global_volume = std::max(m->global_volume - (slide & 15), 0);
            }
            break;
        }
        case kEffectPanningSlide: {
            const uint8_t slide = c->panning_slide_memory;
            if (slide >> 4) {
                c->panning = std::min(c->panning + (slide >> 4), 255);
            } else if (slide & 15) {
                c->panning = std::max(c->panning - (slide & 15), 0);
            }
            c->update_flags |= kUpdatePanning;
            break;
        }
        case kEffectMultiRetrigger:
            if (c->retrig_interval && m->tick % c->retrig_interval == 0) {
                replay_retrigger_volume(c);
                c->update_flags |= kUpdateTrigger;
            }
            break;
        case kEffectTremor: tremor_apply(c); break;
        default: break;
    }
}

void replay_volume_column_tick(Channel* c, uint8_t v) {
    const uint8_t y = v & 15;
    switch (v >> 4) {
        case kVolumeSlideDown:
        case kVolumeSlideUp:
        case kVolumePanningSlideLeft:
        case kVolumePanningSlideRight: volume_column_row(c, v); break;
        case kVolumeVibrato:
            c->vibrato_depth = y;
            vibrato_apply(c);
            vibrato_advance(c);
            break;
        case kVolumeTonePortamento: tone_porta_step(c); break;
        default: break;
    }
}

namespace {
void row_channel(Module* m, Channel* c, const PatternCell* cell) {
    const bool porta = cell->effect == kEffectTonePortamento || cell->effect == kEffectTonePortamentoVolumeSlide;
    // Notes outside the format's 1-96 (other than key-off) count as no note.
    const uint8_t note = (replay_is_note(cell->note) || cell->note == kNoteKeyOff) ? cell->note : 0;
    if (cell->instrument != 0 && !porta) c->latched_instrument = static_cast<uint8_t>(cell->instrument - 1);
    if (replay_is_note(note) && !porta) c->latched_note = static_cast<uint8_t>(note - 1);
    const Lookup found = replay_lookup(m, c);
    RowContext r{m, c, cell, found.sample, found.instrument, c->period, c->volume, c->panning};

    if (c->row_effect == kEffectTremolo && cell->effect != kEffectTremolo) c->volume += c->volume_offset;
    c->volume_offset = 0;
    c->update_flags = 0;
    c->row_effect = cell->effect;

    if (replay_is_note(note)) {
        c->real_note = static_cast<uint8_t>(note + found.sample->relative_note - 1);
        if (m->flags & kSongLinearFrequencyTable) {
            c->note_period = 7680 - 64 * c->real_note - found.sample->finetune / 2;
        } else {
            c->note_period = amiga_period(c->real_note, found.sample->finetune);
        }
        if (!porta) c->period = c->note_period;
        c->update_flags = kUpdateTrigger;
    }
    c->period_offset = 0;
    c->update_flags |= kUpdatePitch | kUpdateVolume;
    if (cell->instrument != 0) channel_reset(c, found.sample);
    if (cell->volume != 0) volume_column_row(c, cell->volume);
    if (note == kNoteKeyOff || cell->effect == kEffectKeyOff) c->key_off = 1;

    const Instrument* instrument = found.instrument;
    replay_step_envelopes(c, instrument);
    // A released note without a volume envelope is silent at once.
    if (!(instrument->volume_envelope_flags & kEnvelopeOn) && c->key_off) c->volume_envelope_value = 0;
    replay_step_fadeout(c, instrument);
    replay_effect_row(r);
    auto_vibrato_apply(c, instrument);
    voice_update(c, found.sample, m);
}

void tick_channel(Module* m, Channel* c, const PatternCell* cell) {
    const Lookup found = replay_lookup(m, c);
    const RowContext r{m, c, cell, found.sample, found.instrument, 0, 0, 0};
    c->volume_offset = 0;
    c->period_offset = 0;
    c->update_flags = 0;
    replay_step_envelopes(c, found.instrument);
    replay_step_fadeout(c, found.instrument);
    replay_volume_column_tick(c, cell->volume);
    replay_effect_tick(r);
    auto_vibrato_apply(c, found.instrument);
    voice_update(c, found.sample, m);
}

}  // namespace

void channel_reset(Channel* c, const Sample* sample) {
    c->volume = sample->volume;
    c->panning = static_cast<int32_t>(sample->panning);
    c->volume_envelope_value = 64;
    c->panning_envelope_value = 32;
    c->volume_envelope_position = c->volume_envelope_point = c->volume_envelope_step = 0;
    c->panning_envelope_position = c->panning_envelope_point = c->panning_envelope_step = 0;
    c->volume_envelope_finished = c->panning_envelope_finished = 0;
    c->key_off = 0;
    c->fadeout_volume = 65536;
    c->auto_vibrato_position = 0;
    c->auto_vibrato_sweep = 0;
    if ((c->waveform_control & 0x0F) < kWaveformKeepPhase) c->vibrato_position = 0;
    if ((c->waveform_control >> 4) < kWaveformKeepPhase) c->tremolo_position = 0;
    c->tremor_counter = 0;
    c->update_flags |= kUpdateVolume | kUpdatePanning;
}

void volume_column_row(Channel* c, uint8_t v) {
    const uint8_t y = v & 15;
    if (v >= kVolumeColumnSetFirst && v <= kVolumeColumnSetLast) {
        c->volume = v - kVolumeColumnSetFirst;
        c->update_flags |= kUpdateVolume;
        return;
    }
    switch (v >> 4) {
        case kVolumeSlideDown:
        case kVolumeFineSlideDown:
            c->volume = std::max(c->volume - y, 0);
            c->update_flags |= kUpdateVolume;
            break;
        case kVolumeSlideUp:
        case kVolumeFineSlideUp:
            c->volume = std::min(c->volume + y, 64);
            c->update_flags |= kUpdateVolume;
            break;
        case kVolumeVibratoSpeed: c->vibrato_speed = y; break;
        case kVolumeVibrato: c->vibrato_depth = y; break;
        case kVolumeSetPanning:
            c->panning = 16 * y;
            c->update_flags |= kUpdatePanning;
            break;
        case kVolumePanningSlideLeft:
            c->panning -= y;
            c->update_flags |= kUpdatePanning;
            break;
        case kVolumePanningSlideRight:
            c->panning += y;
            c->update_flags |= kUpdatePanning;
            break;
        case kVolumeTonePortamento:
            if (y) c->porta_speed = static_cast<uint8_t>(16 * y);
            c->porta_target = c->note_period;
            c->update_flags &= ~kUpdateTrigger;
            break;
        default: break;
    }
}

void replay_set_bpm(Module* m, int32_t bpm) {
    // A tempo of 0 or less would divide by zero; such songs play at 125.
    if (bpm <= 0) bpm = 125;
    m->bpm = bpm;
    if (profile_is_tracker(m->profile)) {
        m->frames_per_tick = tracker_frames_per_tick(m->play->geometry.rate, bpm);
        return;
    }
    const double frames =
        1000.0 / (bpm * static_cast<double>(0.4f)) * m->play->geometry.rate * static_cast<double>(0.001f);
    // A tick shorter than a frame would never let the mix advance.
    m->frames_per_tick = std::max<int32_t>(1, static_cast<int32_t>(std::lround(frames)));
}

namespace {
// Reads the row at the position: every channel's cell in full, or only what
// moves the position (kFlowOnly).
template <bool kFlowOnly>
void read_row(Module* m) {
    PlayState* play = m->play;
    m->next_order = -1;
    m->next_row = -1;
    play->loop_jump_row = -1;
    play->jump_mark = false;
    const PatternCell* cells = row_cells(m);
    if (!cells) return;
    const bool tracker = profile_is_tracker(m->profile);
    const int count = std::min<int>(m->channel_count, kChannelCount);
    for (int c = 0; c < count; ++c) {
        if constexpr (kFlowOnly) {
            flow_effect_row(m, &play->channels[c], &cells[c]);
        } else if (tracker) {
            tracker_row_channel(m, &play->channels[c], &cells[c]);
        } else {
            row_channel(m, &play->channels[c], &cells[c]);
        }
    }
}

template <bool kFlowOnly>
void advance_tick(Module* m) {
    if (!kFlowOnly && profile_is_tracker(m->profile)) tracker_tick_start(m);
    if (m->tick != 0) {
        if constexpr (!kFlowOnly) replay_tick_effects(m);
    } else {
        if (m->next_order >= 0) m->order = m->next_order;
        if (m->next_row >= 0) m->row = m->next_row;
        read_row<kFlowOnly>(m);
        if (m->next_row == -1) {
            m->next_row = m->play->loop_jump_row >= 0 ? m->play->loop_jump_row : m->row + 1;
            if (m->next_row >= pattern_rows_at(m, m->order)) {
                m->next_order = m->order + 1 >= m->song_length ? restart_position(m) : m->order + 1;
                m->next_row = 0;
            }
        }
    }
    m->tick += 1;
    if (m->tick >= m->speed + m->pattern_delay) {
        m->tick = 0;
        m->pattern_delay = 0;
    }
}
}  // namespace

void replay_row(Module* m) { read_row<false>(m); }

void replay_tick_effects(Module* m) {
    PlayState* play = m->play;
    const PatternCell* cells = row_cells(m);
    if (!cells) return;
    const int count = std::min<int>(m->channel_count, kChannelCount);
    if (profile_is_tracker(m->profile)) {
        for (int c = 0; c < count; ++c) tracker_tick_channel(m, &play->channels[c], &cells[c]);
        return;
    }
    for (int c = 0; c < count; ++c) tick_channel(m, &play->channels[c], &cells[c]);
}

void replay_tick(Module* m) { advance_tick<false>(m); }

void replay_flow_tick(Module* m) { advance_tick<true>(m); }
