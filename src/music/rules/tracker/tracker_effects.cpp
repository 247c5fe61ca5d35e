// The effects and volume-column commands as FastTracker 2 played them,
// where that differs from the exact profile.
#include <algorithm>

#include "music/modulators.h"
#include "music/rules/tracker/tracker_rules.h"

namespace {
// Portamento slides keep FastTracker 2's 16-bit period between these.
constexpr int32_t kLowestSlidPeriod = 1;
constexpr int32_t kHighestSlidPeriod = 31999;
// The arpeggio's table holds 16 ticks; beyond them FastTracker 2 reads the
// vibrato table that follows it, whose first value is 0 and others more than 2.
constexpr int32_t kArpeggioTableTicks = 16;

void slide_period_up(Channel* c, int32_t amount) {
    const auto period = static_cast<uint16_t>(c->period - amount);
    c->period = static_cast<int16_t>(period) < kLowestSlidPeriod ? kLowestSlidPeriod : period;
    c->update_flags |= kUpdatePitch;
}

void slide_period_down(Channel* c, int32_t amount) {
    const auto period = static_cast<uint16_t>(c->period + amount);
    c->period = period > kHighestSlidPeriod ? kHighestSlidPeriod : period;
    c->update_flags |= kUpdatePitch;
}

// The arpeggio counts the row's ticks down: at speed 6 it plays the note,
// then y, x, the note, y, x.
int32_t arpeggio_semitones(const Module* m, uint8_t x, uint8_t y) {
    const int32_t position = std::max<int32_t>(m->speed, 1) - tracker_row_tick(m);
    if (position > kArpeggioTableTicks) return y;
    if (position == kArpeggioTableTicks) return 0;
    switch (position % 3) {
        case 1: return x;
        case 2: return y;
        default: return 0;
    }
}

int32_t finetune_steps(int8_t finetune) { return (finetune + 128) / 8 - 16; }

// The tremolo's ramp turns with the vibrato's phase, not its own.
void tremolo_tick(Channel* c) {
    const int32_t w = ((c->waveform_control >> 4) & kWaveformBits) == kWaveformRamp
                          ? ramp_wave(c->vibrato_position < 0 ? -32 + (c->tremolo_position & 31) : c->tremolo_position & 31)
                          : tremolo_wave(c);
    tremolo_apply_wave(c, w);
}

// Counts from the note or instrument number: a start every interval ticks.
void multi_retrigger_tick(Channel* c) {
    if (c->retrig_interval == 0) return;
    c->retrig_counter = static_cast<uint8_t>(c->retrig_counter + 1);
    if (c->retrig_counter < c->retrig_interval) return;
    c->retrig_counter = 0;
    replay_retrigger_volume(c);
    c->update_flags |= kUpdateTrigger;
}

void tremor_tick(Channel* c) {
    c->tremor_muted = c->tremor_counter >= c->tremor_on;
    c->tremor_counter = static_cast<uint8_t>(c->tremor_counter + 1);
    if (c->tremor_counter >= c->tremor_on + c->tremor_off) c->tremor_counter = 0;
    c->update_flags |= kUpdateVolume;
}

// Onto a point's own tick, the envelope arrives at that point on its next
// step, so a sustain there holds (and a loop end there loops).
void set_envelope_position(Channel* c, const Instrument* instrument, uint8_t position) {
    if (!(instrument->volume_envelope_flags & kEnvelopeOn)) return;
    const EnvelopePoint* points = instrument->volume_envelope;
    for (int32_t j = 0; j < instrument->volume_point_count; ++j) {
        if (points[j].tick != position) continue;
        c->volume_envelope_point = j;
        c->volume_envelope_position = position;
        c->volume_envelope_step = 0;
        c->volume_envelope_fixed = points[j].value << 16;
        c->volume_envelope_value = points[j].value;
        c->volume_envelope_finished = 0;
        return;
    }
    replay_set_envelope_position(c, instrument, position);
}

bool extended_row(const RowContext& r, uint8_t x, uint8_t y) {
    Channel* c = r.c;
    switch (x) {
        case kExtendedFinePortamentoUp:
            replay_remember(&c->fine_up_memory, y);
            slide_period_up(c, 4 * c->fine_up_memory);
            return true;
        case kExtendedFinePortamentoDown:
            replay_remember(&c->fine_down_memory, y);
            slide_period_down(c, 4 * c->fine_down_memory);
            return true;
        case kExtendedFineVolumeUp: replay_fine_volume_up(c, &c->fine_volume_memory, y); return true;
        case kExtendedFineVolumeDown: replay_fine_volume_down(c, &c->fine_volume_down_memory, y); return true;
        case kExtendedRetrigger:
            if (y == 0) c->update_flags |= kUpdatePitch | kUpdateVolume | kUpdateTrigger;
            return true;
        case kExtendedNoteDelay: return true;    // the row's note waits (tracker_row.cpp)
        case kExtendedSetFinetune: return true;  // taken by the note in its cell (tracker_row.cpp)
        default: return false;
    }
}

bool extended_tick(const RowContext& r, uint8_t x, uint8_t y) {
    switch (x) {
        case kExtendedRetrigger: {
            const int32_t tick = tracker_row_tick(r.m);
            if (y != 0 && tick != 0 && tick % y == 0) r.c->update_flags |= kUpdatePitch | kUpdateVolume | kUpdateTrigger;
            return true;
        }
        // On every repetition of a pattern-delayed row.
        case kExtendedNoteCut:
            if (tracker_row_tick(r.m) == y) {
                r.c->volume = 0;
                r.c->update_flags |= kUpdateVolume;
            }
            return true;
        case kExtendedNoteDelay: return true;  // started by tracker_tick_channel
        default: return false;
    }
}
}  // namespace

int32_t tracker_row_tick(const Module* m) { return m->speed > 0 ? m->tick % m->speed : m->tick; }

int32_t tracker_note_period(const Module* m, int32_t real_note, int8_t finetune) {
    // Finetune in sixteenths of a semitone, rounded down.
    const int32_t steps = finetune_steps(finetune);
    if (m->flags & kSongLinearFrequencyTable) return 7680 - 64 * real_note - 4 * steps;
    return amiga_period(real_note, 8 * steps);
}

void tracker_aim_portamento(Channel* c) {
    c->porta_target = c->note_period;
    c->porta_direction = c->porta_target < c->period ? kPortaPeriodDown : kPortaPeriodUp;
}

void tracker_tone_porta_step(Channel* c) {
    const int32_t speed = 4 * c->porta_speed;
    if (c->porta_direction == kPortaPeriodDown) {
        c->period -= speed;
        if (c->period <= c->porta_target) c->period = c->porta_target;
    } else {
        c->period += speed;
        if (c->period >= c->porta_target) c->period = c->porta_target;
    }
    c->update_flags |= kUpdatePitch;
}

void tracker_key_off(Channel* c, const Instrument* instrument) {
    c->key_off = 1;
    if (instrument->volume_envelope_flags & kEnvelopeOn) return;
    c->volume = 0;
    c->update_flags |= kUpdateVolume;
}

void tracker_start_auto_vibrato(Channel* c, const Instrument* instrument) {
    const int32_t full = instrument->autovib_depth << 8;
    c->auto_vibrato_amplitude = instrument->autovib_sweep ? 0 : full;
    c->auto_vibrato_sweep = instrument->autovib_sweep ? full / instrument->autovib_sweep : 0;
}

// The depth grows by its sweep step until it passes the instrument's depth,
// and stops growing at key-off.
void tracker_auto_vibrato_apply(Channel* c, const Instrument* instrument) {
    if (c->auto_vibrato_sweep > 0 && !c->key_off) {
        c->auto_vibrato_amplitude += c->auto_vibrato_sweep;
        if ((c->auto_vibrato_amplitude >> 8) > instrument->autovib_depth) {
            c->auto_vibrato_amplitude = instrument->autovib_depth << 8;
            c->auto_vibrato_sweep = 0;
        }
    }
    const int32_t wave = auto_vibrato_wave(instrument->autovib_type, c->auto_vibrato_position);
    c->period_offset += (wave * c->auto_vibrato_amplitude) >> 14;
    auto_vibrato_advance(c, instrument);
}

// The volume column's slides act only on the ticks after the first.
void tracker_volume_column_row(Channel* c, uint8_t v) {
    switch (v >> 4) {
        case kVolumeSlideDown:
        case kVolumeSlideUp:
        case kVolumePanningSlideLeft:
        case kVolumePanningSlideRight: return;
        default: volume_column_row(c, v);
    }
}

void tracker_volume_column_tick(Channel* c, uint8_t v) {
    if (v >> 4 == kVolumeTonePortamento) {
        tracker_tone_porta_step(c);
    } else {
        replay_volume_column_tick(c, v);
    }
}

namespace {
bool own_effect_row(const RowContext& r) {
    Channel* c = r.c;
    const uint8_t param = r.cell->param;
    const uint8_t x = param >> 4, y = param & 15;
    switch (r.cell->effect) {
        case kEffectSampleOffset:
            // Used by the note in the cell (tracker_row.cpp); otherwise only remembered.
            if (param) c->sample_offset_memory = param;
            return true;
        case kEffectExtended: return extended_row(r, x, y);
        case kEffectKeyOff: return true;  // on its tick (K00: tracker_row.cpp)
        case kEffectSetEnvelopePosition: set_envelope_position(c, r.instrument, param); return true;
        case kEffectMultiRetrigger:
            replay_set_retrigger(c, param);
            // The first tick counts, unless the volume column has a command.
            if (r.cell->volume == 0) multi_retrigger_tick(c);
            return true;
        case kEffectTremor:
            replay_set_tremor(c, param);
            return true;
        case kEffectExtraFinePortamento:
            if (x == kExtraFinePortamentoUp) {
                replay_remember(&c->extra_fine_up_memory, y);
                slide_period_up(c, c->extra_fine_up_memory);
            } else if (x == kExtraFinePortamentoDown) {
                replay_remember(&c->extra_fine_down_memory, y);
                slide_period_down(c, c->extra_fine_down_memory);
            }
            return true;
        default: return false;
    }
}

bool own_effect_tick(const RowContext& r) {
    Channel* c = r.c;
    const uint8_t param = r.cell->param;
    const uint8_t x = param >> 4, y = param & 15;
    switch (r.cell->effect) {
        case kEffectArpeggio:
            if (param) replay_arpeggio_apply(r.m, c, arpeggio_semitones(r.m, x, y), 8 * finetune_steps(c->note_finetune));
            return true;
        case kEffectPortamentoUp: slide_period_up(c, 4 * c->porta_up_memory); return true;
        case kEffectPortamentoDown: slide_period_down(c, 4 * c->porta_down_memory); return true;
        case kEffectTonePortamento: tracker_tone_porta_step(c); return true;
        case kEffectTonePortamentoVolumeSlide:
            tracker_tone_porta_step(c);
            replay_volume_slide_tick(c);
            return true;
        case kEffectTremolo: tremolo_tick(c); return true;
        case kEffectExtended: return extended_tick(r, x, y);
        case kEffectKeyOff:
            if (param != 0 && tracker_row_tick(r.m) == param) tracker_key_off(c, r.instrument);
            return true;
        case kEffectMultiRetrigger: multi_retrigger_tick(c); return true;
        case kEffectTremor: tremor_tick(c); return true;
        default: return false;
    }
}
}  // namespace

void tracker_effect_row(const RowContext& r) {
    if (!own_effect_row(r)) replay_effect_row(r);
}

void tracker_effect_tick(const RowContext& r) {
    if (!own_effect_tick(r)) replay_effect_tick(r);
}
