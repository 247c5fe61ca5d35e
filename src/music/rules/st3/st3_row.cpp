// A channel's row and ticks as Scream Tracker 3 played them: notes, the
// volume column, and the effects with the memory most of them share.
#include <algorithm>

#include "music/play_state.h"
#include "music/rules/st3/st3_rules.h"
#include "music/s3m_format.h"

namespace {
constexpr int32_t kAmigaLowest = 452;  // B-5 on the Amiga, in ST3's periods
constexpr int32_t kAmigaHighest = 3424;
constexpr int32_t kHighestPeriod = 32767;

constexpr uint8_t kSine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
                               255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

bool is(const PatternCell& cell, char letter) { return cell.effect == s3m_effect(letter); }

// The wave at a position of 0..63, -255..255, by the waveform's number.
int32_t wave(uint8_t form, int32_t position) {
    position &= 63;
    switch (form & 3) {
        case 1: return 255 - position * 8;  // ramp down
        case 2: return position < 32 ? 255 : -255;
        default: return position < 32 ? kSine[position] : -kSine[position - 32];
    }
}

int32_t row_tick(const Module* m) { return m->speed > 0 ? m->tick % m->speed : m->tick; }

Sample* sample_of(const Module* m, uint8_t instrument) {
    if (instrument == 0 || instrument > m->instrument_count) return &empty_sample;
    Sample* sample = m->instruments[instrument - 1].samples[0];
    return sample ? sample : &empty_sample;
}

uint32_t c4speed_of(const Module* m, const Channel* c) {
    const Sample* sample = sample_of(m, c->played_instrument);
    return sample->c4speed ? sample->c4speed : 8363;
}

void stop_note(Channel* c) {
    c->st3_note_on = 0;
    c->update_flags |= kUpdateStop;
}

// Slides keep the period in the song's limits; sliding up to 0 ends the note.
void slide_period(const Module* m, Channel* c, int32_t delta) {
    if (c->period == 0) return;
    int32_t period = c->period + delta;
    if (m->flags & kS3mAmigaLimits) {
        period = std::clamp(period, kAmigaLowest, kAmigaHighest);
    } else if (period <= 0) {
        c->period = 0;
        stop_note(c);
        return;
    } else if (period > kHighestPeriod) {
        period = kHighestPeriod;
    }
    c->period = period;
}

void set_volume(Channel* c, int32_t volume) { c->volume = std::clamp(volume, 0, 64); }

// Dxy and the slides of K and L: fine slides on the first tick, normal ones
// on the others (on the first too with fast slides); K and L slide only
// normally, and never on the first tick.
void volume_slide(const Module* m, Channel* c, uint8_t param, bool first, bool combined) {
    const uint8_t x = param >> 4, y = param & 15;
    const bool fine_up = y == 0xF && x != 0;
    const bool fine_down = x == 0xF && y != 0 && y != 0xF;
    if (fine_up || fine_down) {
        if (first && !combined) set_volume(c, c->volume + (fine_up ? x : -y));
        return;
    }
    if (first && (combined || !(m->flags & kS3mFastSlides))) return;
    set_volume(c, c->volume + (y == 0 ? x : -y));
}

// Exx and Fxx: fine (xF) and extra fine (xE) slides on the first tick,
// normal ones, four periods a step, on the others.
void porta(const Module* m, Channel* c, uint8_t param, bool first, int32_t direction) {
    const uint8_t x = param >> 4, y = param & 15;
    if (x == 0xF) {
        if (first) slide_period(m, c, direction * 4 * y);
    } else if (x == 0xE) {
        if (first) slide_period(m, c, direction * y);
    } else if (!first) {
        slide_period(m, c, direction * 4 * param);
    }
}

void tone_porta(Channel* c) {
    if (c->period == 0 || c->note_period == 0) return;
    const int32_t speed = 4 * c->porta_speed;
    if (c->period < c->note_period) {
        c->period = std::min(c->period + speed, c->note_period);
    } else if (c->period > c->note_period) {
        c->period = std::max(c->period - speed, c->note_period);
    }
}

// Hxy and Uxy share their speed and depth; Uxy is four times finer.
void vibrato(Channel* c, int32_t shift) {
    const int32_t w = wave(c->waveform_control & 15, c->vibrato_position);
    c->period_offset = (w * c->vibrato_depth) >> shift;
    c->vibrato_position = static_cast<int8_t>((c->vibrato_position + c->vibrato_speed) & 63);
}

void set_vibrato(Channel* c, uint8_t param) {
    if (param >> 4) c->vibrato_speed = param >> 4;
    if (param & 15) c->vibrato_depth = param & 15;
}

void tremolo(Channel* c) {
    const int32_t w = wave(c->waveform_control >> 4, c->tremolo_position);
    const int32_t volume = std::clamp(c->volume + ((w * c->tremolo_depth) >> 6), 0, 64);
    c->volume_offset = volume - c->volume;
    c->tremolo_position = static_cast<int8_t>((c->tremolo_position + c->tremolo_speed) & 63);
}

// On for x + 1 ticks, off for y + 1.
void tremor(Channel* c, uint8_t param) {
    const int32_t on = (param >> 4) + 1, off = (param & 15) + 1;
    if (c->tremor_counter >= on + off) c->tremor_counter = 0;
    if (c->tremor_counter >= on) c->volume_offset = -c->volume;
    c->tremor_counter = static_cast<uint8_t>(c->tremor_counter + 1);
}

void arpeggio(const Module* m, Channel* c, uint8_t param) {
    const int32_t step = row_tick(m) % 3;
    const int32_t semitones = step == 0 ? 0 : (step == 1 ? param >> 4 : param & 15);
    if (semitones == 0 || c->period == 0) return;
    const int32_t shifted = st3_note_period(c->real_note + semitones, c4speed_of(m, c));
    c->period_offset = shifted - c->period;
}

void retrigger_volume(Channel* c, uint8_t code) {
    int32_t v = c->volume;
    switch (code) {
        case 1: case 2: case 3: case 4: case 5: v -= 1 << (code - 1); break;
        case 6: v = v * 2 / 3; break;
        case 7: v /= 2; break;
        case 9: case 0xA: case 0xB: case 0xC: case 0xD: v += 1 << (code - 9); break;
        case 0xE: v = v * 3 / 2; break;
        case 0xF: v *= 2; break;
        default: break;
    }
    set_volume(c, v);
}

// Qxy counts ticks across rows; a cut note is not started again.
void retrigger(Channel* c, uint8_t param) {
    const uint8_t interval = param & 15;
    if (interval == 0) return;
    c->retrig_counter = static_cast<uint8_t>(c->retrig_counter + 1);
    if (c->retrig_counter < interval) return;
    c->retrig_counter = 0;
    if (!c->st3_note_on) return;
    retrigger_volume(c, param >> 4);
    c->voice->start_offset = 0;
    c->update_flags |= kUpdateTrigger;
}

void extended(Module* m, Channel* c, uint8_t param, bool first) {
    const uint8_t x = param >> 4, y = param & 15;
    const int32_t tick = row_tick(m);
    switch (x) {
        case 0x3:
            if (first) c->waveform_control = static_cast<uint8_t>((c->waveform_control & 0xF0) | y);
            break;
        case 0x4:
            if (first) c->waveform_control = static_cast<uint8_t>((c->waveform_control & 0x0F) | y << 4);
            break;
        case 0x8:
            if (first) c->panning = y * 17;
            break;
        case 0xC:
            if (tick == y && y != 0) {
                c->volume = 0;
                c->st3_note_on = 0;
            }
            break;
        default: break;
    }
}

// The note in the cell starts: from its sample offset when it has one, or
// a note without an instrument number from where the last one started.
// Beyond a looped sample's end the offset wraps into the loop; beyond an
// unlooped one's it plays nothing.
void start_note(Module* m, Channel* c, const PatternCell& cell) {
    Sample* sample = sample_of(m, c->latched_instrument);
    c->played_instrument = c->latched_instrument;
    c->real_note = static_cast<uint8_t>(cell.note - 1);
    c->period = c->note_period = st3_note_period(c->real_note, sample->c4speed);
    c->st3_note_on = 1;
    c->retrig_counter = 0;
    c->vibrato_position = 0;
    c->tremolo_position = 0;
    if (cell.instrument != 0) c->st3_start = 0;
    if (is(cell, 'O')) {
        if (cell.param) c->sample_offset_memory = cell.param;
        c->st3_start = static_cast<uint32_t>(c->sample_offset_memory) * 256;
    }
    uint32_t offset = c->st3_start;
    if (offset >= sample->length) {
        if (sample->loop_mode == kLoopForward && sample->loop_length > 0) {
            offset = sample->loop_start + (offset - sample->loop_start) % sample->loop_length;
        } else if (offset > 0) {
            c->update_flags |= kUpdateStop;
            c->st3_note_on = 0;
            return;
        }
    }
    c->voice->start_offset = offset;
    c->update_flags |= kUpdateTrigger;
}

// The note, instrument and volume column of a cell, on its row or the
// tick its note delay names.
void read_cell(Module* m, Channel* c, const PatternCell& cell) {
    const bool porta = is(cell, 'G') || is(cell, 'L');
    if (cell.instrument != 0) {
        // A new number beside a tone portamento keeps the playing sample
        // but takes the new one's volume.
        c->latched_instrument = cell.instrument;
        set_volume(c, sample_of(m, cell.instrument)->volume);
    }
    if (cell.note == kNoteKeyOff) {
        stop_note(c);
    } else if (replay_is_note(cell.note)) {
        if (porta && c->st3_note_on) {
            c->note_period = st3_note_period(cell.note - 1, c4speed_of(m, c));
        } else {
            start_note(m, c, cell);
        }
    }
    if (cell.volume >= 0x10) set_volume(c, cell.volume - 0x10);
}

// The effect in the cell on a tick: first is the row's first tick (and
// each later multiple of the speed within a delayed row).
void effect(Module* m, Channel* c, const PatternCell& cell, uint8_t param, bool first) {
    const char letter = cell.effect > kS3mEffectBase ? static_cast<char>('A' + cell.effect - kS3mEffectBase - 1) : 0;
    switch (letter) {
        case 'D': volume_slide(m, c, param, first, false); break;
        case 'E': porta(m, c, param, first, +1); break;
        case 'F': porta(m, c, param, first, -1); break;
        case 'G':
            if (!first) tone_porta(c);
            break;
        case 'H':
            if (!first) vibrato(c, 5);
            break;
        case 'U':
            if (!first) vibrato(c, 7);
            break;
        case 'I':
            if (!first) tremor(c, param);
            break;
        case 'J': arpeggio(m, c, param); break;
        case 'K':
            if (!first) vibrato(c, 5);
            volume_slide(m, c, param, first, true);
            break;
        case 'L':
            if (!first) tone_porta(c);
            volume_slide(m, c, param, first, true);
            break;
        case 'Q':
            // The tick a note starts on counts as its start.
            if (!(first && replay_is_note(cell.note))) retrigger(c, param);
            break;
        case 'R':
            if (!first) tremolo(c);
            break;
        case 'S': extended(m, c, param, first); break;
        case 'V':
            if (first && param <= 64) m->global_volume = param;
            break;
        case 'X':
            if (first && param <= 0x80) c->panning = std::min(param * 2, 255);
            if (first && param == 0xA4) c->panning = 128;  // surround: played in the middle
            break;
        default: break;
    }
}

// The parameter the cell plays with: its own, or the channel's memory.
// Most effects share the last non-zero parameter, as do empty effects with
// a parameter; G, H/U and O keep their own.
uint8_t take_parameter(Channel* c, const PatternCell& cell) {
    if (is(cell, 'G')) {
        if (cell.param) c->porta_speed = cell.param;
        return c->porta_speed;
    }
    if (is(cell, 'H') || is(cell, 'U')) {
        set_vibrato(c, cell.param);
        return cell.param;
    }
    if (!st3_shares_memory(cell)) return cell.param;
    if (cell.param) c->st3_memory = cell.param;
    return c->st3_memory;
}

uint8_t note_delay(const PatternCell& cell, uint8_t param) {
    return is(cell, 'S') && param >> 4 == 0xD ? param & 15 : 0;
}

void finish(Module* m, Channel* c) {
    c->st3_output_period = c->period + c->period_offset;
    c->update_flags |= kUpdatePitch | kUpdateVolume | kUpdatePanning;
    voice_update(c, sample_of(m, c->played_instrument), m, kSt3Voice);
}
}  // namespace

bool st3_shares_memory(const PatternCell& cell) {
    for (const char own : {'A', 'B', 'C', 'G', 'H', 'O', 'T', 'U', 'V', 'X'}) {
        if (is(cell, own)) return false;
    }
    return true;
}

void st3_row_channel(Module* m, Channel* c, const PatternCell* stored) {
    const PatternCell& cell = *stored;
    c->update_flags = 0;
    c->volume_offset = 0;
    c->period_offset = 0;
    const uint8_t param = take_parameter(c, cell);
    // A slide after an arpeggio goes on from the arpeggio's last note.
    if ((is(cell, 'E') || is(cell, 'F')) && c->st3_last_effect == s3m_effect('J') && c->st3_output_period > 0) {
        c->period = c->st3_output_period;
    }
    if (is(cell, 'R')) {
        if (param >> 4) c->tremolo_speed = param >> 4;
        if (param & 15) c->tremolo_depth = param & 15;
    }
    if (!(is(cell, 'I'))) c->tremor_counter = 0;
    if (note_delay(cell, param) == 0) read_cell(m, c, cell);
    effect(m, c, cell, param, true);
    c->st3_last_effect = cell.effect;
    finish(m, c);
}

void st3_tick_channel(Module* m, Channel* c, const PatternCell* cell) {
    c->update_flags = 0;
    c->volume_offset = 0;
    c->period_offset = 0;
    const uint8_t param = take_parameter(c, *cell);
    const int32_t tick = row_tick(m);
    const uint8_t delay = note_delay(*cell, param);
    if (delay != 0 && tick == delay && m->tick < m->speed) read_cell(m, c, *cell);
    // A delayed row has a first tick at each multiple of the speed.
    effect(m, c, *cell, param, tick == 0);
    finish(m, c);
}

void st3_song_start(Module* m) {
    for (int32_t i = 0; i < kChannelCount; ++i) {
        Channel* c = &m->play->channels[i];
        c->panning = m->channel_panning[i];
        c->volume_envelope_value = 64;
        c->panning_envelope_value = 32;
        c->fadeout_volume = 65536;
    }
}
