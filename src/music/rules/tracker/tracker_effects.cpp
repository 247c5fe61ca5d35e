// The effects and volume-column commands as FastTracker 2 played them,
// where that differs from the exact profile.
#include <algorithm>

#include "music/modulators.h"
#include "music/rules/tracker/tracker_rules.h"

namespace {
// The arpeggio's table holds 16 ticks; beyond them FastTracker 2 reads the
// vibrato table that follows it, whose first value is 0 and others more than 2.
constexpr int32_t kArpeggioTableTicks = 16;

// The arpeggio counts the row's ticks down: at speed 6 it plays the note,
// then y, x, the note, y, x.
int32_t arpeggio_semitones(const Module* m, uint8_t x, uint8_t y) {
    const int32_t position = std::max<int32_t>(m->speed, 1) - tracker_row_tick(m);
    if (position > kArpeggioTableTicks) return y;
    if (position == kArpeggioTableTicks) return 0;
    switch (((position % 3) + 3) % 3) {
        case 1: return x;
        case 2: return y;
        default: return 0;
    }
}

// The arpeggio's note counts from the note nearest the period, so it keeps
// its intervals after a slide.
void arpeggio_tick(const Module* m, Channel* c, uint8_t x, uint8_t y) {
    const int32_t semitones = arpeggio_semitones(m, x, y);
    c->out_period = semitones == 0 ? c->period
                                   : tracker_nearest_note_period(m, c->period, c->note_finetune, semitones);
}

// Vibrato and tremolo take the speed and depth of their cell on every tick.
void take_speed_and_depth(uint8_t param, uint8_t* speed, uint8_t* depth) {
    if (param >> 4) *speed = param >> 4;
    if (param & 15) *depth = param & 15;
}

// Vibrato moves the period from the period the commands set, in both tables alike.
void vibrato_tick(Channel* c) {
    c->out_period = c->period - vibrato_delta(c);
    vibrato_advance(c);
}

// The tremolo's ramp turns with the vibrato's phase, not its own.
void tremolo_tick(Channel* c) {
    const int32_t w = ((c->waveform_control >> 4) & kWaveformBits) == kWaveformRamp
                          ? ramp_wave(c->vibrato_position < 0 ? -32 + (c->tremolo_position & 31) : c->tremolo_position & 31)
                          : tremolo_wave(c);
    tremolo_apply_wave(c, w);
    c->out_volume = c->volume + c->volume_offset;
}

// Counts down the phase and, at its end, turns to the other with the
// length the parameter gives it now; x + 1 ticks on, y + 1 off.
void tremor_tick(Channel* c, uint8_t param) {
    replay_remember(&c->tremor_memory, param);
    uint8_t on = c->tremor_phase & kTremorOn;
    auto left = static_cast<int8_t>((c->tremor_phase & ~kTremorOn) - 1);
    if (left < 0) {
        on ^= kTremorOn;
        left = static_cast<int8_t>(on ? c->tremor_memory >> 4 : c->tremor_memory & 15);
    }
    c->tremor_phase = static_cast<uint8_t>(on | left);
    c->out_volume = on ? c->volume : 0;
}

void volume_slide(Channel* c) {
    replay_volume_slide_tick(c);
    c->out_volume = c->volume;
}

void retrigger(Channel* c) { c->update_flags |= kUpdateTrigger; }

// Sets an envelope's position: onto a point's own tick, the envelope
// arrives at that point on its next step, so a sustain there holds (and a
// loop end there loops); between points it goes on from there.
void set_envelope_position(const EnvelopeState& e, const EnvelopePoint* points, int32_t count,
                           uint8_t position) {
    if (count <= 0) return;
    *e.finished = 0;
    for (int32_t j = 0; j < count; ++j) {
        if (points[j].tick != position) continue;
        *e.point = j;
        *e.position = position;
        *e.step = 0;
        *e.fixed = points[j].value << 16;
        *e.value = points[j].value;
        return;
    }
    int32_t j = 0;
    // Stops at the last stored point rather than reading the one after it.
    while (j < count - 1 && position > points[j + 1].tick) ++j;
    if (j >= count - 1) {
        *e.point = count - 1;
        *e.value = points[count - 1].value;
        *e.finished = 1;
        return;
    }
    const int32_t ticks = points[j + 1].tick - points[j].tick;
    const int32_t step = ticks == 0 ? 0 : (static_cast<int32_t>(points[j + 1].value) - points[j].value) * 65536 / ticks;
    const int64_t fixed = static_cast<int64_t>(points[j].value) * 65536 + static_cast<int64_t>(position - points[j].tick) * step;
    *e.position = position;
    *e.step = step;
    *e.fixed = static_cast<int32_t>(std::clamp<int64_t>(fixed, 0, 64 << 16));
    *e.value = *e.fixed >> 16;
    *e.point = j + 1;
}

// Lxx moves the volume envelope, and the panning envelope too, but only
// when the volume envelope has its sustain on.
void set_envelope_positions(Channel* c, const Instrument* instrument, uint8_t position) {
    if (instrument->volume_envelope_flags & kEnvelopeOn) {
        set_envelope_position(volume_envelope_state(c), instrument->volume_envelope, instrument->volume_point_count,
                              position);
    }
    if (instrument->volume_envelope_flags & kEnvelopeSustain) {
        c->panning_sustain_held = 0;
        set_envelope_position(panning_envelope_state(c), instrument->panning_envelope,
                              instrument->panning_point_count, position);
    }
}

bool extended_row(const RowContext& r, uint8_t x, uint8_t y) {
    Channel* c = r.c;
    switch (x) {
        case kExtendedFinePortamentoUp:
            replay_remember(&c->fine_up_memory, y);
            tracker_slide_up(c, 4 * c->fine_up_memory);
            return true;
        case kExtendedFinePortamentoDown:
            replay_remember(&c->fine_down_memory, y);
            tracker_slide_down(c, 4 * c->fine_down_memory);
            return true;
        case kExtendedGlissando: c->glissando = y != 0; return true;
        case kExtendedVibratoWaveform:
        case kExtendedTremoloWaveform: return false;  // the shared layer's
        // FastTracker 2 has no E8x; the exact rules pan with it.
        case kExtendedSetPanning: return true;
        case kExtendedFineVolumeUp:
            replay_fine_volume_up(c, &c->fine_volume_memory, y);
            c->out_volume = c->volume;
            return true;
        case kExtendedFineVolumeDown:
            replay_fine_volume_down(c, &c->fine_volume_down_memory, y);
            c->out_volume = c->volume;
            return true;
        case kExtendedRetrigger:
            if (y == 0) retrigger(c);
            return true;
        case kExtendedNoteCut:
            if (y == 0) tracker_set_volume(c, 0);
            return true;
        case kExtendedNoteDelay: return true;    // the row's cell waits (tracker_row.cpp)
        case kExtendedSetFinetune: return true;  // taken by the note in its cell (tracker_row.cpp)
        default: return false;
    }
}

bool extended_tick(const RowContext& r, uint8_t x, uint8_t y) {
    const int32_t tick = tracker_row_tick(r.m);
    switch (x) {
        case kExtendedRetrigger:
            if (y != 0 && tick % y == 0) retrigger(r.c);
            return true;
        // On every repetition of a pattern-delayed row.
        case kExtendedNoteCut:
            if (tick == y) tracker_set_volume(r.c, 0);
            return true;
        case kExtendedNoteDelay: return true;  // started by tracker_tick_channel
        default: return true;                  // the rest act on the first tick only
    }
}

bool own_effect_row(const RowContext& r) {
    Channel* c = r.c;
    const uint8_t param = r.cell->param;
    const uint8_t x = param >> 4, y = param & 15;
    const bool volume_porta = r.cell->volume >> 4 == kVolumeTonePortamento;
    switch (r.cell->effect) {
        case kEffectArpeggio: return true;
        // Beside the volume column's portamento, 3xx's speed is never read.
        case kEffectTonePortamento:
            if (!volume_porta) replay_remember(&c->porta_speed, param);
            return true;
        case kEffectTonePortamentoVolumeSlide: replay_remember(&c->volume_slide_memory, param); return true;
        // Vibrato waits for the next tick; the period heard stays as it is.
        case kEffectVibrato: take_speed_and_depth(param, &c->vibrato_speed, &c->vibrato_depth); return true;
        case kEffectVibratoVolumeSlide: replay_remember(&c->volume_slide_memory, param); return true;
        // Remembered without a note too (the note beside it starts from it:
        // tracker_row.cpp), but not beside the volume column's portamento.
        case kEffectSampleOffset:
            if (param != 0 && !volume_porta) c->sample_offset_memory = param;
            return true;
        case kEffectSetVolume: tracker_set_volume(c, std::min<int32_t>(param, 64)); return true;
        case kEffectExtended: return extended_row(r, x, y);
        case kEffectKeyOff: return true;  // on its tick (K00: tracker_row.cpp)
        case kEffectSetEnvelopePosition: set_envelope_positions(c, r.instrument, param); return true;
        case kEffectMultiRetrigger:
            replay_set_retrigger(c, param);
            // Tick 0 counts, unless the volume column sets a volume above 0.
            if (!(r.cell->volume > kVolumeColumnSetFirst && r.cell->volume <= kVolumeColumnSetLast)) {
                tracker_multi_retrigger_tick(c);
            }
            return true;
        case kEffectTremor: replay_remember(&c->tremor_memory, param); return true;
        case kEffectExtraFinePortamento:
            if (x == kExtraFinePortamentoUp) {
                replay_remember(&c->extra_fine_up_memory, y);
                tracker_slide_up(c, c->extra_fine_up_memory);
            } else if (x == kExtraFinePortamentoDown) {
                replay_remember(&c->extra_fine_down_memory, y);
                tracker_slide_down(c, c->extra_fine_down_memory);
            }
            return true;
        default: return false;
    }
}

bool own_effect_tick(const RowContext& r) {
    Module* m = r.m;
    Channel* c = r.c;
    const uint8_t param = r.cell->param;
    const uint8_t x = param >> 4, y = param & 15;
    switch (r.cell->effect) {
        case kEffectArpeggio:
            if (param) arpeggio_tick(m, c, x, y);
            return true;
        case kEffectPortamentoUp:
            replay_remember(&c->porta_up_memory, param);
            tracker_slide_up(c, 4 * c->porta_up_memory);
            return true;
        case kEffectPortamentoDown:
            replay_remember(&c->porta_down_memory, param);
            tracker_slide_down(c, 4 * c->porta_down_memory);
            return true;
        case kEffectTonePortamento: tracker_tone_porta_step(m, c); return true;
        case kEffectTonePortamentoVolumeSlide:
            tracker_tone_porta_step(m, c);
            volume_slide(c);
            return true;
        case kEffectVibrato:
            take_speed_and_depth(param, &c->vibrato_speed, &c->vibrato_depth);
            vibrato_tick(c);
            return true;
        case kEffectVibratoVolumeSlide:
            vibrato_tick(c);
            volume_slide(c);
            return true;
        case kEffectTremolo:
            take_speed_and_depth(param, &c->tremolo_speed, &c->tremolo_depth);
            tremolo_tick(c);
            return true;
        case kEffectVolumeSlide: volume_slide(c); return true;
        case kEffectExtended: return extended_tick(r, x, y);
        case kEffectKeyOff:
            if (param != 0 && tracker_row_tick(m) == param) tracker_key_off(c, r.instrument);
            return true;
        case kEffectMultiRetrigger: tracker_multi_retrigger_tick(c); return true;
        case kEffectTremor: tremor_tick(c, param); return true;
        // Set on the first tick only.
        case kEffectSetPanning:
        case kEffectSampleOffset:
        case kEffectSetVolume:
        case kEffectSetGlobalVolume:
        case kEffectSetEnvelopePosition:
        case kEffectExtraFinePortamento: return true;
        default: return false;
    }
}
}  // namespace

int32_t tracker_row_tick(const Module* m) {
    const int32_t row_ticks = m->speed + m->fine_pattern_delay;
    return row_ticks > 0 ? m->tick % row_ticks : m->tick;
}

void tracker_set_volume(Channel* c, int32_t volume) {
    c->volume = volume;
    c->out_volume = volume;
    c->update_flags |= kUpdateVolume;
}

void tracker_key_off(Channel* c, const Instrument* instrument) {
    c->key_off = 1;
    if (!(instrument->volume_envelope_flags & kEnvelopeOn)) tracker_set_volume(c, 0);
}

void tracker_multi_retrigger_tick(Channel* c) {
    if (c->retrig_interval == 0) return;
    c->retrig_counter = static_cast<uint8_t>(c->retrig_counter + 1);
    if (c->retrig_counter < c->retrig_interval) return;
    c->retrig_counter = 0;
    replay_retrigger_volume(c);
    c->out_volume = c->volume;
    retrigger(c);
}

// The volume column's slides act only on the ticks after the first; the
// rest act on the first tick, before the effect column.
void tracker_volume_column_row(Channel* c, uint8_t v) {
    switch (v >> 4) {
        case kVolumeSlideDown:
        case kVolumeSlideUp:
        case kVolumePanningSlideLeft:
        case kVolumePanningSlideRight: return;
        // Its speed shares 3xx's memory; the note beside it aims (tracker_row.cpp).
        case kVolumeTonePortamento:
            if (v & 15) c->porta_speed = static_cast<uint8_t>(16 * (v & 15));
            return;
        case kVolumeVibrato:
            c->vibrato_depth = v & 15;
            return;
        default:
            volume_column_row(c, v);
            c->out_volume = c->volume;
    }
}

void tracker_volume_column_tick(Module* m, Channel* c, uint8_t v) {
    const uint8_t y = v & 15;
    switch (v >> 4) {
        case kVolumeSlideDown:
        case kVolumeSlideUp:
            volume_column_row(c, v);
            c->out_volume = c->volume;
            return;
        case kVolumeVibrato:
            c->vibrato_depth = y;
            vibrato_tick(c);
            return;
        // Without memory: a slide left of 0 sends the panning hard left.
        case kVolumePanningSlideLeft:
            c->panning = y == 0 ? 0 : std::max(c->panning - y, 0);
            c->update_flags |= kUpdatePanning;
            return;
        case kVolumePanningSlideRight:
            c->panning = std::min(c->panning + y, 255);
            c->update_flags |= kUpdatePanning;
            return;
        case kVolumeTonePortamento: tracker_tone_porta_step(m, c); return;
        default: return;
    }
}

void tracker_effect_row(const RowContext& r) {
    if (!own_effect_row(r)) replay_effect_row(r);
}

void tracker_effect_tick(const RowContext& r) {
    if (!own_effect_tick(r)) replay_effect_tick(r);
}
