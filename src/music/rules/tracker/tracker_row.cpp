// A channel's row and ticks as FastTracker 2 played them: which notes
// start and how, note delays, key-offs, instruments without notes, and the
// tremor's lasting mute.
#include <algorithm>

#include "music/rules/tracker/tracker_rules.h"

namespace {
// A cell read on the row's first tick, or on the tick its note delay names.
enum class CellTime { row, delayed };

bool is_porta_cell(const PatternCell& cell) {
    return cell.effect == kEffectTonePortamento || cell.effect == kEffectTonePortamentoVolumeSlide ||
           cell.volume >> 4 == kVolumeTonePortamento;
}

uint8_t note_delay(const PatternCell& cell) {
    return cell.effect == kEffectExtended && cell.param >> 4 == kExtendedNoteDelay ? cell.param & 15 : 0;
}

bool is_immediate_key_off(const PatternCell& cell) { return cell.effect == kEffectKeyOff && cell.param == 0; }

// E5x tunes the note beside it alone, in sixteenths of the sample's range
// (E58 is none); the sample keeps its own finetune for every other note.
int8_t cell_finetune(const PatternCell& cell, const Sample* sample) {
    if (cell.effect != kEffectExtended || cell.param >> 4 != kExtendedSetFinetune) return sample->finetune;
    return static_cast<int8_t>(16 * (cell.param & 15) - 128);
}

// Commands that set the channel's volume anew, ending a tremor's mute.
bool sets_volume(const PatternCell& cell) {
    if (cell.instrument != 0 || (cell.volume >= kVolumeColumnSetFirst && cell.volume < 0xA0)) return true;
    switch (cell.effect) {
        case kEffectTonePortamentoVolumeSlide:
        case kEffectVibratoVolumeSlide:
        case kEffectTremolo:
        case kEffectVolumeSlide:
        case kEffectSetVolume: return true;
        case kEffectExtended: {
            const uint8_t x = cell.param >> 4;
            return x == kExtendedFineVolumeUp || x == kExtendedFineVolumeDown;
        }
        default: return false;
    }
}

// The note starts, from the cell's sample offset when it has one; an
// offset beyond the sample's end stops the note instead.
void start_note(Channel* c, const PatternCell& cell, const Sample* sample) {
    c->retrig_counter = 0;
    if (cell.effect != kEffectSampleOffset) {
        c->update_flags |= kUpdateTrigger;
        return;
    }
    if (cell.param) c->sample_offset_memory = cell.param;
    const uint32_t offset = static_cast<uint32_t>(c->sample_offset_memory) * 256;
    if (offset >= sample->length) {
        c->update_flags |= kUpdateStop;
        return;
    }
    c->voice->start_offset = offset;
    c->update_flags |= kUpdateTrigger;
}

// The note, instrument number, key-off and volume column of a cell. A
// note outside the tracker's range is not played; a porta cell (effects
// 3 and 5, or the volume column's) aims at its note instead.
Lookup read_cell(Module* m, Channel* c, const PatternCell& cell, CellTime time) {
    const bool porta = is_porta_cell(cell);
    uint8_t note = (replay_is_note(cell.note) || cell.note == kNoteKeyOff) ? cell.note : 0;
    const bool key_off = note == kNoteKeyOff;
    // Beside a key-off the instrument number keeps the playing sample.
    if (cell.instrument != 0 && !porta && !key_off) c->latched_instrument = static_cast<uint8_t>(cell.instrument - 1);
    const uint8_t previous_note = c->latched_note;
    if (replay_is_note(note) && !porta) c->latched_note = static_cast<uint8_t>(note - 1);
    Lookup found = replay_lookup(m, c);
    const int32_t real_note = note + found.sample->relative_note - 1;
    if (replay_is_note(note) && (real_note < 0 || real_note >= kTrackerNotes)) {
        c->latched_note = previous_note;
        note = 0;
        found = replay_lookup(m, c);
    }
    if (replay_is_note(note)) {
        c->real_note = static_cast<uint8_t>(real_note);
        c->note_finetune = cell_finetune(cell, found.sample);
        c->note_period = tracker_note_period(m, real_note, c->note_finetune);
        if (porta) {
            tracker_aim_portamento(c);
        } else {
            c->period = c->note_period;
            c->played_instrument = static_cast<uint8_t>(c->latched_instrument + 1);
            start_note(c, cell, found.sample);
        }
    }
    found.instrument = tracker_lookup(m, c).instrument;
    c->period_offset = 0;
    c->update_flags |= kUpdatePitch | kUpdateVolume;
    if (key_off) tracker_key_off(c, found.instrument);
    if (cell.instrument != 0 && key_off) {
        // A delayed key-off only releases.
        if (time == CellTime::row) {
            c->volume = found.sample->volume;
            c->panning = static_cast<int32_t>(found.sample->panning);
            c->update_flags |= kUpdateVolume | kUpdatePanning;
        }
    } else if (cell.instrument != 0) {
        channel_reset(c, found.sample);
        tracker_start_auto_vibrato(c, found.instrument);
        c->retrig_counter = 0;
    }
    if (cell.volume != 0 && !(key_off && time == CellTime::delayed)) tracker_volume_column_row(c, cell.volume);
    if (sets_volume(cell)) c->tremor_muted = 0;
    return found;
}

// Voice control last, with the tremor's mute kept until something sets the volume.
void finish_channel(Module* m, Channel* c, const Lookup& found) {
    tracker_auto_vibrato_apply(c, found.instrument);
    if (c->tremor_muted) c->volume_offset = -c->volume;
    voice_update(c, found.sample, m, kTrackerVoice);
}
}  // namespace

Lookup tracker_lookup(const Module* m, const Channel* c) {
    Lookup found = replay_lookup(m, c);
    const int32_t played = c->played_instrument;
    found.instrument = played >= 1 && played <= m->instrument_count ? &m->instruments[played - 1] : &empty_instrument;
    return found;
}

void tracker_row_channel(Module* m, Channel* c, const PatternCell* stored) {
    PatternCell cell = *stored;
    // A delayed cell keeps its note, instrument and volume column for its
    // tick (none when that is beyond the row's speed). K00 releases the
    // note at once and plays none.
    if (note_delay(cell) != 0 || is_immediate_key_off(cell)) {
        cell.note = is_immediate_key_off(cell) ? kNoteKeyOff : 0;
        cell.instrument = 0;
        if (note_delay(cell) != 0) cell.volume = 0;
    }
    if (c->row_effect == kEffectTremolo && cell.effect != kEffectTremolo) c->volume += c->volume_offset;
    c->volume_offset = 0;
    c->update_flags = 0;
    c->row_effect = cell.effect;
    Lookup found = read_cell(m, c, cell, CellTime::row);
    replay_step_envelopes(c, found.instrument);
    replay_step_fadeout(c, found.instrument);
    const RowContext r{m, c, &cell, found.sample, found.instrument, 0, 0, 0};
    tracker_effect_row(r);
    finish_channel(m, c, found);
}

void tracker_tick_channel(Module* m, Channel* c, const PatternCell* cell) {
    c->volume_offset = 0;
    c->period_offset = 0;
    c->update_flags = 0;
    Lookup found = tracker_lookup(m, c);
    const uint8_t delay = note_delay(*cell);
    if (delay != 0 && delay < m->speed && tracker_row_tick(m) == delay) {
        // The delayed note's envelopes start on the tick it sounds.
        tracker_volume_column_tick(c, cell->volume);
        found = read_cell(m, c, *cell, CellTime::delayed);
        replay_step_envelopes(c, found.instrument);
        replay_step_fadeout(c, found.instrument);
    } else {
        replay_step_envelopes(c, found.instrument);
        replay_step_fadeout(c, found.instrument);
        tracker_volume_column_tick(c, cell->volume);
        const RowContext r{m, c, cell, found.sample, found.instrument, 0, 0, 0};
        tracker_effect_tick(r);
    }
    finish_channel(m, c, found);
}

void tracker_tick_start(Module* m) {
    m->global_volume_changed = m->tick_global_volume != m->global_volume;
    m->tick_global_volume = m->global_volume;
}
