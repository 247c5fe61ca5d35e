// Counting passes: a pass ends where the song comes back to a row it has
// played in the same pattern-loop state.
#pragma once
#include <cstdint>
#include <set>
#include <vector>

#include "music/module.h"

struct PassCount {
    std::set<std::vector<int32_t>> played_rows;  // the rows of the current pass
    int passes_done = 0;
    int limit = 0;  // 0: forever
    // A fill stopped at this tick boundary: resuming must not count it again.
    bool stopped_at_boundary = false;
};

// Called at every tick boundary: counts a pass where the song comes back to
// a row it has played, and says whether the last pass has ended there.
// Throws std::bad_alloc, with the count unchanged, when memory runs out.
bool pass_count_stops(PassCount* count, const Module* module);
