// A set of replay rules: what a song's channels do on their rows and
// ticks, and how long a tick lasts. The driver (replay.cpp) moves the song
// and calls the set its song was loaded with, through this table; each set
// builds on the shared layer (rules/shared) and on nothing of another set.
#pragma once
#include <cstdint>

#include "music/module.h"

struct Channel;

struct RuleSet {
    // A channel's cell on a row's first tick: where the song goes next, its
    // speed and its tempo (left in the module's bpm). Called before
    // row_channel, and alone when only the song's flow is followed.
    void (*flow_row)(Module* module, Channel* channel, const PatternCell* cell);
    // A channel's row on its first tick, and its cell on the later ticks.
    void (*row_channel)(Module* module, Channel* channel, const PatternCell* cell);
    void (*tick_channel)(Module* module, Channel* channel, const PatternCell* cell);
    // At the start of every tick, before its row or its effects; may be null.
    void (*tick_start)(Module* module);
    // When the song starts from the top, after the play state's reset (the
    // channels zeroed): what the set's channels start with, such as a
    // format's channel panning. May be null.
    void (*song_start)(Module* module);
    int32_t (*frames_per_tick)(uint32_t rate, int32_t bpm);
};
