// A set of replay rules: what a song's channels do on their rows and
// ticks, where the song goes from row to row, and how long a tick lasts.
// The driver (replay.cpp) moves the song and calls the set its song was
// loaded with, through this table; each set builds on the shared layer
// (rules/shared) and on nothing of another set.
#pragma once
#include <cstdint>

#include "music/module.h"

struct Channel;

struct RuleSet {
    // A channel's row on its first tick, and its cell on the later ticks.
    void (*row_channel)(Module* module, Channel* channel, const PatternCell* cell);
    void (*tick_channel)(Module* module, Channel* channel, const PatternCell* cell);
    // The song's flow (B, D, E6, EE, F): before a row's cells, each cell
    // before the set plays it, and once the row is read, where the song
    // goes next (Module::next_order and next_row). The full replay and the
    // flow-only pass (lengths, seeks) both move by these, so they agree.
    void (*flow_row_start)(Module* module);
    void (*flow_cell)(Module* module, Channel* channel, const PatternCell* cell);
    void (*flow_row_end)(Module* module);
    // At the start of every tick, before its row or its effects, also when
    // only the flow is followed (a set may change the tempo there); may be null.
    void (*tick_start)(Module* module);
    // When the song starts from the top, after the play state's reset (the
    // channels zeroed): what the set's channels start with, such as a
    // format's channel panning. May be null.
    void (*song_start)(Module* module);
    int32_t (*frames_per_tick)(uint32_t rate, int32_t bpm);
};
