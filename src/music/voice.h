// Voice records: what the mixer plays, driven by voice control.
#pragma once
#include <cstdint>

#include "music/module.h"

struct Channel;

struct Voice {
    int32_t index;
    int32_t volume;
    int32_t panning;
    uint32_t start_offset;
    Sample* sample;  // null: silent
    int32_t gain_left;
    int32_t gain_right;
    uint64_t position;  // 32.32 frames
    uint64_t step;      // 32.32 frames per output frame
    int32_t direction;  // kVoiceForward or kVoiceBackward
    int32_t ramp_target_left;
    int32_t ramp_target_right;
    int32_t level_left;  // 1/256 gain steps
    int32_t level_right;
    float ramp_delta_left;
    float ramp_delta_right;
    int32_t ramp_remaining;
};

// Voice::direction: a ping-pong loop plays its sample backward on every
// second pass.
enum VoiceDirection : int32_t { kVoiceForward = 1, kVoiceBackward = 2 };

// Two banks of 32; voice i and i + 32 are partners.
constexpr int kVoiceBank = 32;
constexpr int kVoiceCount = 2 * kVoiceBank;

// How a rule set turns a channel into its voice: what voice control does
// the same for every set (note starts, the partner voice, ramps, the step
// from a frequency) is voice.cpp's; these are the set's own.
struct VoiceRules {
    // Drops or adds updates to the channel's marks before they are made.
    void (*check_updates)(Channel* channel, const Module* module);
    // The global volume the voices use now.
    int32_t (*global_volume)(const Module* module);
    // The voice's left and right gains from its volume and panning.
    void (*gains)(Voice* voice);
    // The voice's panning from the channel's and its envelope's value.
    int32_t (*panning)(int32_t panning, int32_t envelope);
    // The frequency the channel's period plays at, in Hz (0 or more).
    int64_t (*frequency)(const Module* module, const Channel* channel);
};

void voice_update(Channel* channel, Sample* sample, Module* module, const VoiceRules& rules);
// The linear table's frequency of a period moved by an offset, through the
// player's cache of them.
int64_t voice_linear_frequency(const Module* module, int32_t period, int32_t period_offset);
// Clears the table and numbers the voices, each with a step of 1.0.
void voice_table_reset(Voice* voices);
