// What a libquillfen-xm player is: a loaded song with its own play state,
// the block being handed out, and the pass count.
#pragma once
#include <cstdint>
#include <set>
#include <vector>

#include "music/module.h"

struct qfxm_player {
    Module* module = nullptr;
    unsigned rate = 0;
    double pass_seconds = 0;
    bool endless = false;
    // The block the song was last rendered into; frames from block_at on
    // have not been handed out yet.
    std::vector<float> area;
    std::vector<int16_t> pcm;
    int32_t block_filled = 0;
    int32_t block_at = 0;
    uint64_t frames = 0;
    // Passes: the rows played in the current one, how many ended, the limit.
    std::set<std::vector<int32_t>> played_rows;
    int passes_done = 0;
    int pass_limit = 0;  // 0: forever
    bool ended = false;
    // A fill stopped at this tick boundary: resuming must not count it again.
    bool stopped_at_boundary = false;
};
