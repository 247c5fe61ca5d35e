// How long one pass of a song lasts.
#pragma once
#include <cstdint>
#include <vector>

#include "music/module.h"

struct SongLength {
    int64_t frames;  // at the current output rate
    bool capped;     // the song did not come back to a played row within the cap
};

// Runs the song's tick operation without mixing, from the start, until the
// position comes back to a row already played in the same pattern-loop
// state. Leaves the module's play state and the voices used; play it again
// from the start afterwards. Not while the module plays.
SongLength music_measure_length(Module* module, double max_seconds);

// The row about to be played, with every channel's pattern-loop count: the
// same row inside a running loop is not yet a repetition. Meaningful at a
// tick boundary where the module's tick is 0.
std::vector<int32_t> music_upcoming_row_key(const Module* module);
