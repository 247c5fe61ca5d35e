// Envelopes, vibrato, tremolo, tremor, auto-vibrato, tone portamento and
// Amiga periods: the routines that shape a channel over time.
#pragma once
#include <cstdint>

#include "music/channel.h"

// One envelope's six channel fields.
struct EnvelopeState {
    int32_t* position;
    int32_t* point;
    int32_t* fixed;
    int32_t* value;
    int32_t* step;
    uint8_t* finished;
};

EnvelopeState volume_envelope_state(Channel* channel);
EnvelopeState panning_envelope_state(Channel* channel);

// One tick of an envelope; a sustain point holds it until released.
void envelope_step(Channel* channel, const EnvelopeState& envelope, uint8_t flags, uint8_t point_count,
                   const EnvelopePoint* points, uint8_t loop_end, uint8_t loop_start, uint8_t sustain,
                   uint8_t update_bit, bool released);
// The vibrato's pitch offset at its phase, raising the pitch when positive.
int32_t vibrato_delta(const Channel* channel);
void vibrato_apply(Channel* channel);
void vibrato_advance(Channel* channel);
void tremolo_apply(Channel* channel);
// The tremolo's wave value (0-255) at its phase, and the tremolo applied with a given one.
int32_t tremolo_wave(const Channel* channel);
void tremolo_apply_wave(Channel* channel, int32_t wave);
void tremor_apply(Channel* channel);
void auto_vibrato_apply(Channel* channel, const Instrument* instrument);
// The auto-vibrato's wave value (-64 to 64) for an instrument's type at a phase of 0-255.
int32_t auto_vibrato_wave(uint8_t type, int32_t phase);
// Moves the auto-vibrato's phase on by the instrument's rate; marks the pitch.
void auto_vibrato_advance(Channel* channel, const Instrument* instrument);
void tone_porta_step(Channel* channel);
int32_t amiga_period(int32_t note, int32_t finetune);
float pow_f(float x, float y);

// The shared sine of vibrato and tremolo: |sin(q * 0.09817475) * 256| rounded.
int32_t vibrato_sine(int32_t phase);
// The shared ramp of vibrato and tremolo at a phase of -32 to 31.
int32_t ramp_wave(int32_t phase);
