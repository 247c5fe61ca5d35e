// A channel's row and later ticks by the exact rules: which notes start,
// instrument numbers, the volume column, key-offs, then the effects.
#include "music/modulators.h"
#include "music/rules/exact/exact_rules.h"

// Plays one channel's cell on a row. It latches the instrument and note, computes the note's
// period, and resets the channel on an instrument number. Then it applies the volume column,
// key-off, envelopes, fadeout and effects, and finally pushes the result to the voice.
void exact_row_channel(Module* m, Channel* c, const PatternCell* cell) {
    const bool porta = cell->effect == kEffectTonePortamento || cell->effect == kEffectTonePortamentoVolumeSlide;
    // Notes outside the format's 1-96 (other than key-off) count as no note.
    const uint8_t note = (replay_is_note(cell->note) || cell->note == kNoteKeyOff) ? cell->note : 0;
    // Under tone portamento the cell's instrument and note do not change the latches; the note
    // only sets the slide's target period.
    if (cell->instrument != 0 && !porta) c->latched_instrument = static_cast<uint8_t>(cell->instrument - 1);
    if (replay_is_note(note) && !porta) c->latched_note = static_cast<uint8_t>(note - 1);
    const Lookup found = replay_lookup(m, c);
    // The period, volume and panning from before this row, which the note delay (ED) puts back.
    RowContext r{m, c, cell, found.sample, found.instrument, c->period, c->volume, c->panning};

    // When tremolo stops, its last offset is folded into the volume, so the volume stays where the
    // tremolo left it.
    if (c->row_effect == kEffectTremolo && cell->effect != kEffectTremolo) c->volume += c->volume_offset;
    c->volume_offset = 0;
    c->update_flags = 0;
    c->row_effect = cell->effect;

    if (replay_is_note(note)) {
        c->real_note = static_cast<uint8_t>(note + found.sample->relative_note - 1);
        if (m->flags & kSongLinearFrequencyTable) {
            // With real_note 48 and finetune 0 this gives 7680 - 3072 = 4608; a finetune of -16
            // adds 8, giving 4616.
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
    exact_effect_row(r);
    auto_vibrato_apply(c, instrument);
    voice_update(c, found.sample, m, kExactVoice);
}

// Later ticks have no saved values, since only the row's note delay restores any. The offsets and
// flags are cleared so that each tick rebuilds them.
void exact_tick_channel(Module* m, Channel* c, const PatternCell* cell) {
    const Lookup found = replay_lookup(m, c);
    const RowContext r{m, c, cell, found.sample, found.instrument, 0, 0, 0};
    c->volume_offset = 0;
    c->period_offset = 0;
    c->update_flags = 0;
    replay_step_envelopes(c, found.instrument);
    replay_step_fadeout(c, found.instrument);
    exact_volume_column_tick(c, cell->volume);
    exact_effect_tick(r);
    auto_vibrato_apply(c, found.instrument);
    voice_update(c, found.sample, m, kExactVoice);
}
