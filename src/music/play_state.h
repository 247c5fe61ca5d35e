// Everything one player changes while its song plays, beyond the Module's
// own position fields: the channels, the voices, the output geometry, the
// mixer's scratch and the frequency cache. Each loaded song has its own, so
// any number of songs play side by side, each from one thread at a time.
#pragma once
#include <cstdint>
#include <vector>

#include "music/channel.h"
#include "music/output_geometry.h"
#include "music/voice.h"

// Linear-table frequencies by argument: pow_f costs more than the rest of a
// channel's tick, while vibrato and slides bring the same pitches back tick
// after tick. A slot holds a tag (bit 31 set, then the argument) above the
// frequency; zero is an empty slot.
constexpr uint32_t kFrequencySlots = 4096;
struct FrequencyCache {
    uint64_t slots[kFrequencySlots];
};

// The offline path's buffers: one block at a time, as the device gets them.
struct RenderBuffers {
    std::vector<float> area;
    std::vector<int16_t> pcm;
    bool active = false;
};

struct PlayState {
    Channel channels[kChannelCount]{};
    Voice voices[kVoiceCount]{};
    OutputGeometry geometry = output_geometry(44100);
    std::vector<float> mix_sides;  // the mixer's left and right runs; grows to the largest call
    FrequencyCache frequencies{};
    // Set while a row is read: the loop row an E6 asked for (-1 for none),
    // and whether a B came first (a later D keeps B's order).
    int32_t loop_jump_row = -1;
    bool jump_mark = false;
    // Channels the mixer leaves out; their notes and effects play on unheard.
    uint32_t muted_channels = 0;
    // The samples' finetunes as loaded, in the order of
    // music_sample_finetunes: the exact rules' E5 writes into the samples,
    // and a start from the top puts them back. Empty on a flow copy, which
    // shares the samples with a song that may be playing.
    std::vector<int8_t> loaded_finetunes;
    RenderBuffers render;
};
