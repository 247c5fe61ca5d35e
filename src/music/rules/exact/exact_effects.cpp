// The effects and volume-column commands the exact rules play their own
// way; the rest are the shared layer's.
#include <algorithm>

#include "music/modulators.h"
#include "music/rules/exact/exact_rules.h"

namespace {
// The E sub-commands these rules play their own way on a row; any other x returns false, so the
// shared layer handles it.
bool extended_row(const RowContext& r, uint8_t x, uint8_t y) {
    Channel* c = r.c;
    switch (x) {
        case kExtendedFinePortamentoUp:
            replay_remember(&c->fine_up_memory, y);
            // Periods move in steps of 4: E12 stores 2 and lowers the period by 8, raising the
            // pitch, while E10 reuses the stored value.
            replay_add_period(c, -4 * c->fine_up_memory);
            return true;
        case kExtendedFinePortamentoDown:
            replay_remember(&c->fine_down_memory, y);
            replay_add_period(c, 4 * c->fine_down_memory);
            return true;
        // Written into the song's sample, so later notes on it keep it. The
        // empty sample is shared by every player and never sounds: it stays as it is.
        case kExtendedSetFinetune:
            if (r.sample != &empty_sample) r.sample->finetune = static_cast<int8_t>(y);
            return true;
        case kExtendedFineVolumeUp: replay_fine_volume_up(c, &c->fine_volume_memory, y); return true;
        case kExtendedFineVolumeDown: replay_fine_volume_down(c, &c->fine_volume_memory, y); return true;
        // The note waits for tick y: every update is dropped and the period, volume and panning
        // the channel had before this row are put back, so the voice carries on unchanged until
        // extended_tick starts the note.
        case kExtendedNoteDelay:
            c->update_flags &= ~(kUpdatePitch | kUpdateVolume | kUpdatePanning | kUpdateTrigger);
            c->period = r.saved_period;
            c->volume = r.saved_volume;
            c->panning = r.saved_panning;
            return true;
        default: return false;
    }
}

bool own_effect_row(const RowContext& r) {
    Channel* c = r.c;
    const uint8_t param = r.cell->param;
    const uint8_t x = param >> 4, y = param & 15;
    switch (r.cell->effect) {
        case kEffectSampleOffset: {
            // A zero parameter reuses the last offset; the offset counts in units of 256, so 0x10
            // gives 4096.
            if (param) c->sample_offset_memory = param;
            const uint32_t offset = static_cast<uint32_t>(c->sample_offset_memory) * 256;
            // An offset at or past the end of the sample's loop gets no trigger; the voice is
            // rewound instead.
            if (offset < r.sample->loop_start + r.sample->loop_length) {
                c->voice->start_offset = offset;
            } else {
                c->update_flags &= ~kUpdateTrigger;
                c->update_flags |= kUpdateRewind;
            }
            return true;
        }
        case kEffectExtended: return extended_row(r, x, y);
        case kEffectSetEnvelopePosition: replay_set_envelope_position(c, r.instrument, param); return true;
        case kEffectMultiRetrigger:
            replay_set_retrigger(c, param);
            return true;
        case kEffectTremor:
            replay_set_tremor(c, param);
            // Tremor also takes effect on the row itself, not only on the later ticks.
            tremor_apply(c);
            return true;
        // One period unit per step, a quarter of what E1 and E2 move.
        case kEffectExtraFinePortamento:
            if (x == kExtraFinePortamentoUp) {
                replay_remember(&c->extra_fine_up_memory, y);
                replay_add_period(c, -c->extra_fine_up_memory);
            } else if (x == kExtraFinePortamentoDown) {
                replay_remember(&c->extra_fine_down_memory, y);
                replay_add_period(c, c->extra_fine_down_memory);
            }
            return true;
        default: return false;
    }
}

bool extended_tick(const RowContext& r, uint8_t x, uint8_t y) {
    Channel* c = r.c;
    const int32_t tick = r.m->tick;
    switch (x) {
        case kExtendedRetrigger:
            // The tick handlers run only on ticks after the row's, so with E93 at speed 6 the note
            // restarts on tick 3; y of 0 never retriggers.
            if (y && tick % y == 0) c->update_flags |= kUpdatePitch | kUpdateVolume | kUpdateTrigger;
            return true;
        case kExtendedNoteCut:
            // A y of 0 never matches here, because tick 0 is the row's, not a later tick's.
            if (tick == y) {
                c->volume = 0;
                c->update_flags |= kUpdateVolume;
            }
            return true;
        case kExtendedNoteDelay:
            if (tick == y) {
                channel_reset(c, r.sample);
                c->period = c->note_period;
                c->update_flags |= kUpdatePitch;
                if (r.cell->volume) volume_column_row(c, r.cell->volume);
                c->update_flags |= kUpdateTrigger;
            } else {
                // On the ticks before y the updates stay cleared, so the delayed note is not heard
                // early.
                c->update_flags &= ~(kUpdatePitch | kUpdateVolume | kUpdatePanning | kUpdateTrigger);
            }
            return true;
        default: return false;
    }
}

void arpeggio_tick(const RowContext& r, uint8_t x, uint8_t y) {
    int32_t semitones = 0;
    // With 037, tick 4 plays 3 semitones up, tick 5 plays 7, and tick 6 returns to the base note.
    switch (r.m->tick % 3) {
        case 1: semitones = x; break;
        case 2: semitones = y; break;
        default: break;
    }
    replay_arpeggio_apply(r.m, r.c, semitones, r.sample->finetune);
}

bool own_effect_tick(const RowContext& r) {
    Channel* c = r.c;
    const uint8_t param = r.cell->param;
    const uint8_t x = param >> 4, y = param & 15;
    switch (r.cell->effect) {
        case kEffectArpeggio:
            if (param) arpeggio_tick(r, x, y);
            return true;
        case kEffectPortamentoUp:
            replay_add_period(c, -4 * c->porta_up_memory);
            // Only the upward slide is held at a period of 56; the downward one has no bound here.
            if (c->period < 56) c->period = 56;
            c->update_flags |= kUpdatePitch;
            return true;
        case kEffectPortamentoDown:
            replay_add_period(c, 4 * c->porta_down_memory);
            c->update_flags |= kUpdatePitch;
            return true;
        case kEffectTonePortamento: tone_porta_step(c); return true;
        case kEffectTonePortamentoVolumeSlide:
            tone_porta_step(c);
            replay_volume_slide_tick(c);
            return true;
        case kEffectTremolo: tremolo_apply(c); return true;
        case kEffectExtended: return extended_tick(r, x, y);
        case kEffectMultiRetrigger:
            // The interval is set by the row's handling of the effect; an interval of 0 never
            // retriggers.
            if (c->retrig_interval && r.m->tick % c->retrig_interval == 0) {
                replay_retrigger_volume(c);
                c->update_flags |= kUpdateTrigger;
            }
            return true;
        case kEffectTremor: tremor_apply(c); return true;
        default: return false;
    }
}
}  // namespace

void exact_effect_row(const RowContext& r) {
    // Falls back to the shared layer only when these rules have no handling of their own for the
    // effect.
    if (!own_effect_row(r)) replay_effect_row(r);
}

void exact_effect_tick(const RowContext& r) {
    if (!own_effect_tick(r)) replay_effect_tick(r);
}

void exact_volume_column_tick(Channel* c, uint8_t v) {
    if (replay_volume_column_tick(c, v)) return;
    // On the later ticks, the volume column's tone portamento steps toward its target just as the
    // effect does.
    if (v >> 4 == kVolumeTonePortamento) tone_porta_step(c);
}
