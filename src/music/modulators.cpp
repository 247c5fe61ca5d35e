/*
 * Per-tick modulators for one channel. Each reads effect or envelope state from the channel and
 * writes a period, period_offset, volume_offset or envelope value back. Most of them also OR a bit
 * into update_flags. Envelopes run in 16.16 fixed point between their points. Vibrato and tremolo
 * share a phase of -32 to 31 and the same sine and ramp shapes, while auto-vibrato keeps its own
 * phase of 0 to 255. vibrato_apply assigns period_offset and auto_vibrato_apply adds to it, so
 * within a tick the vibrato must run first.
 */
#include "music/modulators.h"

#include <cmath>

namespace {
// Values outside 0..64 only come from damaged envelopes (decreasing ticks).
constexpr int32_t kEnvelopeFixedMax = 64 << 16;

int32_t clamp_envelope_fixed(int64_t fixed) {
    if (fixed < 0) return 0;
    if (fixed > kEnvelopeFixedMax) return kEnvelopeFixedMax;
    return static_cast<int32_t>(fixed);
}

// Per-tick 16.16 increment to the next point: points (0,0) and (10,40) give 40 * 65536 / 10 =
// 262144, which is four units a tick. Two points on the same tick give 0 instead of a division by
// zero.
int32_t segment_step(const EnvelopePoint* points, int i) {
    const int32_t ticks = points[i + 1].tick - points[i].tick;
    if (ticks == 0) return 0;
    return (static_cast<int32_t>(points[i + 1].value) - points[i].value) * 65536 / ticks;
}

// Wraps the phase into -32..31: phase 30 plus speed 4 gives 34, which becomes -30.
int8_t advance_phase(int8_t phase, uint8_t speed) {
    auto next = static_cast<int8_t>(static_cast<uint8_t>(phase) + speed);
    if (next > 31) next = static_cast<int8_t>(next - 64);
    return next;
}
}  // namespace

EnvelopeState volume_envelope_state(Channel* c) {
    return {&c->volume_envelope_position, &c->volume_envelope_point, &c->volume_envelope_fixed,
            &c->volume_envelope_value,    &c->volume_envelope_step,  &c->volume_envelope_finished};
}

EnvelopeState panning_envelope_state(Channel* c) {
    return {&c->panning_envelope_position, &c->panning_envelope_point, &c->panning_envelope_fixed,
            &c->panning_envelope_value,    &c->panning_envelope_step,  &c->panning_envelope_finished};
}

// p counts ticks and i is the next point to reach. Between points the fixed value moves by step.
// On a point's tick the loop, end and sustain checks run in that order; otherwise the next segment
// starts from that point's value. The end and sustain returns skip p += 1, so the same point is
// met again next tick and the envelope holds there.
void envelope_step(Channel* channel, const EnvelopeState& e, uint8_t flags, uint8_t n, const EnvelopePoint* points,
                   uint8_t loop_end, uint8_t loop_start, uint8_t sustain, uint8_t update_bit, bool released) {
    int32_t& p = *e.position;
    int32_t& i = *e.point;
    if (i < n) {
        if (p != points[i].tick) {
            *e.fixed = clamp_envelope_fixed(static_cast<int64_t>(*e.fixed) + *e.step);
        } else {
            // The loop comes first: a loop end on the sustain point loops.
            if ((flags & kEnvelopeLoop) && i == loop_end) {
                // The position jumps along with the point, so the end and sustain checks below
                // already see the loop start on this same tick.
                i = loop_start;
                p = points[loop_start].tick;
            }
            if (i == n - 1) {
                *e.value = points[i].value;
                *e.finished = 1;
                channel->update_flags |= update_bit;
                return;
            }
            if ((flags & kEnvelopeSustain) && i == sustain && !released) {
                *e.value = points[i].value;
                channel->update_flags |= update_bit;
                return;
            }
            *e.step = segment_step(points, i);
            *e.fixed = points[i].value * 65536;
            i += 1;
        }
    }
    *e.value = static_cast<int16_t>(static_cast<uint32_t>(*e.fixed) >> 16);
    p += 1;
    channel->update_flags |= update_bit;
}

// Phase 0..31 rises from 0 to 248 in steps of 8; phase -32..-1 falls from 255 to 7.
int32_t ramp_wave(int32_t q) { return q >= 0 ? 8 * q : 255 - 8 * (q + 32); }

int32_t vibrato_sine(int32_t phase) {
    const float angle = static_cast<float>(phase) * 0.09817475f;
    const auto sine = static_cast<float>(std::sin(static_cast<double>(angle)));
    return static_cast<int32_t>(std::nearbyint(std::fabs(sine * 256.0f)));
}

int32_t vibrato_delta(const Channel* c) {
    const int32_t q = c->vibrato_position;
    int32_t w = 255;
    switch (c->waveform_control & kWaveformBits) {
        case kWaveformSine: w = vibrato_sine(q); break;
        case kWaveformRamp: w = ramp_wave(q); break;
        default: break;  // square
    }
    // Clearing the low two bits quantizes the offset: depth 8 on the square's 255 gives 2040 >> 5
    // = 63, then 60, returned as -60 for a phase of 0 or more.
    const int32_t d = ((c->vibrato_depth * w) >> 5) & ~3;
    return q >= 0 ? -d : d;
}

void vibrato_apply(Channel* c) {
    c->period_offset = vibrato_delta(c);
    c->update_flags |= kUpdatePitch;
}

void vibrato_advance(Channel* c) { c->vibrato_position = advance_phase(c->vibrato_position, c->vibrato_speed); }

int32_t tremolo_wave(const Channel* c) {
    const int32_t q = c->tremolo_position;
    // The tremolo's waveform sits in the high nibble, and unknown selections fall back to sine,
    // where the vibrato's fall back to square.
    switch ((c->waveform_control >> 4) & kWaveformBits) {
        case kWaveformRamp: return ramp_wave(q);
        case kWaveformSquare: return 255;
        default: return vibrato_sine(q);
    }
}

void tremolo_apply(Channel* c) { tremolo_apply_wave(c, tremolo_wave(c)); }

// Keeps volume plus offset within 0..64: volume 60, depth 8 and wave 255 give 2040 >> 6 = 31,
// which is cut to 4. Unlike the vibrato, the phase advances here, after use.
void tremolo_apply_wave(Channel* c, int32_t w) {
    const int32_t q = c->tremolo_position;
    int32_t offset = (c->tremolo_depth * w) >> 6;
    if (q >= 0) {
        if (c->volume + offset > 64) offset = 64 - c->volume;
    } else {
        if (c->volume - offset < 0) offset = c->volume;
        offset = -offset;
    }
    c->volume_offset = offset;
    c->tremolo_position = advance_phase(c->tremolo_position, c->tremolo_speed);
    c->update_flags |= kUpdateVolume;
}

// With on 2 and off 3, counts 0 and 1 leave volume_offset as it stood, counts 2 to 4 silence the
// channel, and then the counter returns to 0.
void tremor_apply(Channel* c) {
    if (c->tremor_counter >= c->tremor_on) c->volume_offset = -c->volume;
    c->tremor_counter = static_cast<uint8_t>(c->tremor_counter + 1);
    if (c->tremor_counter >= c->tremor_on + c->tremor_off) c->tremor_counter = 0;
    c->update_flags |= kUpdateVolume;
}

int32_t auto_vibrato_wave(uint8_t type, int32_t a) {
    switch (type) {
        case kAutoVibratoSine: {
            const float angle = static_cast<float>(a) * 0.024543688f;
            const auto sine = static_cast<float>(std::sin(static_cast<double>(angle)));
            return static_cast<int32_t>(std::nearbyint(sine * 64.0f));
        }
        case kAutoVibratoSquare: return a < 128 ? 64 : -64;
        case kAutoVibratoRampDown: return (128 - ((a + 128) % 256)) >> 1;
        case kAutoVibratoRampUp: return (128 - ((384 - a) % 256)) >> 1;
        default: return 0;  // the format has four waveforms; others give no vibrato
    }
}

void auto_vibrato_apply(Channel* c, const Instrument* instrument) {
    int32_t d = instrument->autovib_depth * auto_vibrato_wave(instrument->autovib_type, c->auto_vibrato_position);
    // The sweep fades the depth in: depth 8, wave 64, sweep 4 and counter 1 give 512 * 1 / 4 =
    // 128, so 128 >> 6 = 2 is added to period_offset. A sweep of 0 gives full depth at once.
    if (instrument->autovib_sweep != 0) d = c->auto_vibrato_sweep * d / instrument->autovib_sweep;
    c->period_offset += d >> 6;
    if (c->auto_vibrato_sweep < instrument->autovib_sweep) c->auto_vibrato_sweep += 1;
    auto_vibrato_advance(c, instrument);
}

void auto_vibrato_advance(Channel* c, const Instrument* instrument) {
    c->auto_vibrato_position += instrument->autovib_rate;
    if (c->auto_vibrato_position > 255) c->auto_vibrato_position -= 256;
    c->update_flags |= kUpdatePitch;
}

// Steps four times porta_speed toward the target without overshooting: period 100, target 110 and
// speed 3 give 112, clamped to 110.
void tone_porta_step(Channel* c) {
    const int32_t speed = 4 * c->porta_speed;
    if (c->period < c->porta_target) {
        c->period += speed;
        if (c->period > c->porta_target) c->period = c->porta_target;
    } else if (c->period > c->porta_target) {
        c->period -= speed;
        if (c->period < c->porta_target) c->period = c->porta_target;
    }
    c->update_flags |= kUpdatePitch;
}

namespace {
int32_t amiga_base_period(int32_t note) {
    const float exponent = static_cast<float>(132 - note) * 0.083333336f;
    return static_cast<int32_t>(std::nearbyint(13.375f * pow_f(2.0f, exponent)));
}
}  // namespace

int32_t amiga_period(int32_t note, int32_t finetune) {
    const int32_t base = amiga_base_period(note);
    // Negative finetune measures against note - 1, except at note 0. For example, base 428, next
    // note 404 and finetune 64 give 428 + 24 * 64 / -128 = 416.
    if (finetune < 0 && note != 0) return base + (base - amiga_base_period(note - 1)) * -finetune / -128;
    return base + (base - amiga_base_period(note + 1)) * finetune / -128;
}

// Forms 2 to the power y * log2(x), applying the whole part through ldexp and the fraction through
// exp2. A zero x gives 0 for any y.
float pow_f(float x, float y) {
    if (x == 0.0f) return 0.0f;
    // Whole and fractional part of the exponent, as the x87 computes it.
    const long double e = static_cast<long double>(y) * std::log2(static_cast<long double>(x));
    const long double whole = std::trunc(e);
    const long double fraction = e - whole;
    if (whole > 1000) return INFINITY;
    if (whole < -1000) return 0.0f;
    return static_cast<float>(std::ldexp(std::exp2(fraction), static_cast<int>(whole)));
}
