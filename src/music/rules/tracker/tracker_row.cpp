// A channel's row and ticks as FastTracker 2 played them: which notes
// start and how, instrument numbers, note delays, key-offs, and the
// envelopes, fadeout and auto-vibrato of the instrument that applies.
#include <algorithm>

#include "music/modulators.h"
#include "music/rules/tracker/tracker_rules.h"

namespace {
// A cell read on the row's first tick, or on the tick its note delay names.
enum class CellTime { row, delayed };

// A channel that has played nothing yet resets to FastTracker 2's blank
// sample: full volume, centred.
constexpr int32_t kBlankVolume = 64;
constexpr int32_t kBlankPanning = 128;

bool is_porta_cell(const PatternCell& cell) {
    return cell.effect == kEffectTonePortamento || cell.effect == kEffectTonePortamentoVolumeSlide ||
           cell.volume >> 4 == kVolumeTonePortamento;
}

uint8_t note_delay(const PatternCell& cell) {
    return cell.effect == kEffectExtended && cell.param >> 4 == kExtendedNoteDelay ? cell.param & 15 : 0;
}

bool is_immediate_key_off(const PatternCell& cell) { return cell.effect == kEffectKeyOff && cell.param == 0; }

const Instrument* instrument_at(const Module* m, int32_t number) {
    return number >= 1 && number <= m->instrument_count ? &m->instruments[number - 1] : &empty_instrument;
}

Sample* sample_in(const Instrument* instrument, int32_t slot) {
    Sample* sample = slot < instrument->slot_count ? instrument->samples[slot] : nullptr;
    return sample ? sample : &empty_sample;
}

// E5x tunes the note beside it, in sixteenths of the sample's range (E58
// is none), and stays the channel's until the next note.
bool cell_finetune(const PatternCell& cell, int8_t* finetune) {
    if (cell.effect != kEffectExtended || cell.param >> 4 != kExtendedSetFinetune) return false;
    *finetune = static_cast<int8_t>(16 * (cell.param & 15) - 128);
    return true;
}

// The playing sample's volume and panning, which every instrument number
// recalls (beside a key-off too), whatever instrument it names.
void recall_sample_defaults(const Module* m, Channel* c) {
    if (c->sample_instrument == 0) {
        tracker_set_volume(c, kBlankVolume);
        c->panning = kBlankPanning;
    } else {
        const Sample* sample = tracker_playing_sample(m, c);
        tracker_set_volume(c, sample->volume);
        c->panning = static_cast<int32_t>(sample->panning);
    }
    c->update_flags |= kUpdatePanning;
}

// The instrument that applies starts over: envelopes, fadeout, release
// and auto-vibrato.
void restart_instrument(const Module* m, Channel* c) {
    const Instrument* instrument = tracker_played_instrument(m, c);
    c->volume_envelope_value = 64;
    c->panning_envelope_value = 32;
    c->volume_envelope_position = c->volume_envelope_point = c->volume_envelope_step = 0;
    c->panning_envelope_position = c->panning_envelope_point = c->panning_envelope_step = 0;
    c->volume_envelope_finished = c->panning_envelope_finished = 0;
    c->panning_sustain_held = 0;
    c->key_off = 0;
    c->fadeout_volume = 65536;
    c->auto_vibrato_position = 0;
    const int32_t full = instrument->autovib_depth << 8;
    c->auto_vibrato_amplitude = instrument->autovib_sweep ? 0 : full;
    c->auto_vibrato_sweep = instrument->autovib_sweep ? full / instrument->autovib_sweep : 0;
}

// The note starts, from the cell's sample offset when it has one; an
// offset beyond the sample's end stops the note instead.
void start_note(Channel* c, const PatternCell& cell, const Sample* sample) {
    if ((c->waveform_control & 0x0F) < kWaveformKeepPhase) c->vibrato_position = 0;
    if ((c->waveform_control >> 4) < kWaveformKeepPhase) c->tremolo_position = 0;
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

// A note: started, or aimed at by a tone portamento, which keeps the
// sample playing and tunes its target with the channel's finetune. False
// when the note lies beyond the tracker's range and is not played.
bool read_note(Module* m, Channel* c, const PatternCell& cell, uint8_t note, bool porta) {
    const Instrument* instrument = instrument_at(m, porta ? c->sample_instrument : c->instrument_number);
    const uint8_t slot = porta ? c->sample_slot : instrument->sample_map[note - 1];
    const Sample* sample = sample_in(instrument, slot);
    const int32_t real_note = note - 1 + sample->relative_note;
    if (real_note >= kTrackerNotes) return false;
    // Below the period table FastTracker 2 found no period: the sample
    // starts at the channel's period, and the note is not remembered.
    if (real_note < 0) {
        if (porta) return true;
        c->sample_instrument = c->instrument_number;
        c->sample_slot = slot;
        start_note(c, cell, sample);
        return true;
    }
    int8_t finetune = porta ? c->note_finetune : sample->finetune;
    cell_finetune(cell, &finetune);
    c->note_finetune = finetune;
    c->note_period = tracker_note_period(m, real_note, finetune);
    if (porta) {
        tracker_aim_portamento(c);
        return true;
    }
    c->latched_note = static_cast<uint8_t>(note - 1);
    c->real_note = static_cast<uint8_t>(real_note);
    c->period = c->out_period = c->note_period;
    c->sample_instrument = c->instrument_number;
    c->sample_slot = slot;
    start_note(c, cell, sample);
    return true;
}

// The note, instrument number and volume column of a cell. On the tick of
// a note delay the cell plays without its portamento, and of its volume
// column only a volume or panning it sets.
void read_cell(Module* m, Channel* c, const PatternCell& cell, CellTime time) {
    const bool delayed = time == CellTime::delayed;
    const bool porta = !delayed && is_porta_cell(cell);
    uint8_t note = (replay_is_note(cell.note) || cell.note == kNoteKeyOff) ? cell.note : 0;
    // K00 releases at once; the note and instrument number beside it are
    // not remembered, and the note is never played.
    const bool immediate_key_off = !delayed && is_immediate_key_off(cell);
    if (immediate_key_off) note = kNoteKeyOff;
    const uint8_t number = cell.instrument;
    if (note == kNoteKeyOff) {
        tracker_key_off(c, tracker_played_instrument(m, c));
        // The number recalls the playing sample's volume and panning, but
        // the note fades on; beside a key-off note it is taken for later notes.
        if (number != 0) {
            if (!immediate_key_off) c->instrument_number = number;
            if (!delayed) recall_sample_defaults(m, c);
        }
        if (!delayed && cell.volume != 0) tracker_volume_column_row(c, cell.volume);
        return;
    }
    // Beside a tone portamento the number stands for the playing instrument.
    if (number != 0 && !porta) c->instrument_number = number;
    const bool started = replay_is_note(note) && read_note(m, c, cell, note, porta) && !porta;
    // A note on a channel no instrument has applied to yet takes its own.
    if (started && c->played_instrument == 0) c->played_instrument = c->sample_instrument;
    if (number != 0) {
        if (started) c->played_instrument = c->instrument_number;
        recall_sample_defaults(m, c);
        restart_instrument(m, c);
        c->tremor_phase = 0;
        c->retrig_counter = 0;
    }
    if (cell.volume == 0) return;
    if (!delayed) {
        tracker_volume_column_row(c, cell.volume);
    } else if ((cell.volume >= kVolumeColumnSetFirst && cell.volume <= kVolumeColumnSetLast) ||
               cell.volume >> 4 == kVolumeSetPanning) {
        volume_column_row(c, cell.volume);
        c->out_volume = c->volume;
    }
}

// A note delay's tick: the cell plays then, the last note again when it
// has none, and the envelopes start over whatever it holds (a delayed
// key-off does no more than that when the instrument has an envelope).
void play_delayed_cell(Module* m, Channel* c, const PatternCell& stored) {
    PatternCell cell = stored;
    if (cell.note == 0 && c->sample_instrument != 0) cell.note = static_cast<uint8_t>(c->latched_note + 1);
    read_cell(m, c, cell, CellTime::delayed);
    restart_instrument(m, c);
}

// The panning envelope that reached its sustain point before a release
// stays there: the release no longer moves it.
void step_envelopes(Channel* c, const Instrument* instrument) {
    if ((instrument->volume_envelope_flags & kEnvelopeOn) && !c->volume_envelope_finished) {
        envelope_step(c, volume_envelope_state(c), instrument->volume_envelope_flags, instrument->volume_point_count,
                      instrument->volume_envelope, instrument->volume_loop_end, instrument->volume_loop_start,
                      instrument->volume_sustain, kUpdateVolume, c->key_off != 0);
    }
    const uint8_t flags = instrument->panning_envelope_flags;
    if ((flags & kEnvelopeOn) && !c->panning_envelope_finished) {
        const int32_t before = c->panning_envelope_position;
        envelope_step(c, panning_envelope_state(c), flags, instrument->panning_point_count,
                      instrument->panning_envelope, instrument->panning_loop_end, instrument->panning_loop_start,
                      instrument->panning_sustain, kUpdatePanning, c->key_off != 0 && !c->panning_sustain_held);
        // A step that stayed put held on the sustain point.
        if ((flags & kEnvelopeSustain) && !c->key_off && !c->panning_envelope_finished &&
            c->panning_envelope_position == before && c->panning_envelope_point == instrument->panning_sustain) {
            c->panning_sustain_held = 1;
        }
    }
}

// The depth grows by its sweep step until it passes the instrument's
// depth. At a release before that it drops to the step alone, and grows
// no more.
int32_t auto_vibrato_delta(Channel* c, const Instrument* instrument) {
    int32_t amplitude = c->auto_vibrato_amplitude;
    if (c->auto_vibrato_sweep > 0) {
        amplitude = c->auto_vibrato_sweep;
        if (!c->key_off) {
            amplitude += c->auto_vibrato_amplitude;
            if ((amplitude >> 8) > instrument->autovib_depth) {
                amplitude = instrument->autovib_depth << 8;
                c->auto_vibrato_sweep = 0;
            }
            c->auto_vibrato_amplitude = amplitude;
        }
    }
    const int32_t wave = auto_vibrato_wave(instrument->autovib_type, c->auto_vibrato_position);
    auto_vibrato_advance(c, instrument);
    return (wave * amplitude) >> 14;
}

// Envelopes, fadeout and auto-vibrato, then voice control: FastTracker 2
// works out every channel's volume, panning and pitch on every tick.
void finish_channel(Module* m, Channel* c) {
    const Instrument* instrument = tracker_played_instrument(m, c);
    step_envelopes(c, instrument);
    replay_step_fadeout(c, instrument);
    const int32_t delta = auto_vibrato_delta(c, instrument);
    // period_offset: how far what plays lies from the period, as the voice
    // reads it (raising the pitch when positive in the linear table).
    const int32_t heard = c->out_period - ((m->flags & kSongLinearFrequencyTable) ? delta : -delta);
    c->period_offset = (m->flags & kSongLinearFrequencyTable) ? c->period - heard : heard - c->period;
    c->volume_offset = c->out_volume - c->volume;
    c->update_flags |= kUpdatePitch | kUpdateVolume | kUpdatePanning;
    voice_update(c, tracker_playing_sample(m, c), m, kTrackerVoice);
}

RowContext context(Module* m, Channel* c, const PatternCell* cell) {
    return {m, c, cell, tracker_playing_sample(m, c), tracker_played_instrument(m, c), 0, 0, 0};
}
}  // namespace

const Instrument* tracker_played_instrument(const Module* m, const Channel* c) {
    return instrument_at(m, c->played_instrument);
}

Sample* tracker_playing_sample(const Module* m, const Channel* c) {
    return sample_in(instrument_at(m, c->sample_instrument), c->sample_slot);
}

void tracker_row_channel(Module* m, Channel* c, const PatternCell* cell) {
    m->turn_global_volume = m->global_volume;
    c->update_flags = 0;
    // An arpeggio, or a vibrato the row does not go on with, leaves the
    // period heard where the commands set it.
    const bool vibrato_ends = (c->row_effect == kEffectVibrato || c->row_effect == kEffectVibratoVolumeSlide) &&
                              cell->effect != kEffectVibrato && cell->effect != kEffectVibratoVolumeSlide;
    if ((c->row_effect == kEffectArpeggio && c->row_param != 0) || vibrato_ends) c->out_period = c->period;
    c->row_effect = cell->effect;
    c->row_param = cell->param;
    // A delayed cell waits for its tick with its note, instrument and
    // volume column (all dropped when that is beyond the row's speed).
    if (note_delay(*cell) == 0) read_cell(m, c, *cell, CellTime::row);
    tracker_effect_row(context(m, c, cell));
    finish_channel(m, c);
}

void tracker_tick_channel(Module* m, Channel* c, const PatternCell* cell) {
    m->turn_global_volume = m->global_volume;
    c->update_flags = 0;
    tracker_volume_column_tick(m, c, cell->volume);
    const uint8_t delay = note_delay(*cell);
    if (delay != 0 && delay < m->speed && tracker_row_tick(m) == delay) {
        play_delayed_cell(m, c, *cell);
    } else {
        tracker_effect_tick(context(m, c, cell));
    }
    finish_channel(m, c);
}
