// How long one pass of a song lasts, and where its orders begin.
#pragma once
#include <cstdint>
#include <vector>

#include "music/module.h"

struct SongLength {
    int64_t frames;  // at the current output rate
    bool capped;     // the song did not come back to a played row within the cap
    // The frame at which each order is first entered in the pass; -1 for an
    // order the pass never plays.
    std::vector<int64_t> order_frames;
};

// Follows the song's flow alone (rows, jumps, breaks, loops, speed and
// tempo; no voices) from the start until the
// position comes back to a row already played in the same pattern-loop
// state. The module is only read: it may be playing meanwhile on the same
// thread.
SongLength music_measure_length(const Module* module, double max_seconds);

// The row about to be played, with every channel's pattern-loop count and
// the row a later jump lands on: the same row inside a running loop, or
// with another pattern start pending, is not yet a repetition. Meaningful at a
// tick boundary where the module's tick is 0.
std::vector<int32_t> music_upcoming_row_key(const Module* module);

// A copy of the module's position and of the channels' flow fields on a
// play state of its own, for following the flow without touching the song
// as it plays. The patterns and samples stay shared and are not written.
struct FlowCopy {
    Module module;
    PlayState* play;
    explicit FlowCopy(const Module* song);
    ~FlowCopy();
    FlowCopy(const FlowCopy&) = delete;
    FlowCopy& operator=(const FlowCopy&) = delete;
};
