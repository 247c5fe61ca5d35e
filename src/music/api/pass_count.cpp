#include "music/api/pass_count.h"

#include <utility>

#include "music/song_length.h"

bool pass_count_stops(PassCount* count, const Module* m) {
    if (m->tick != 0) return false;
    if (count->stopped_at_boundary) {
        count->stopped_at_boundary = false;
        return false;
    }
    // Whatever allocates comes before the count changes: when memory runs
    // out the count is as it was, and the same boundary can count again.
    std::vector<int32_t> key = music_upcoming_row_key(m);
    if (count->played_rows.insert(key).second) return false;
    std::set<std::vector<int32_t>> next_pass{std::move(key)};
    ++count->passes_done;
    count->played_rows.swap(next_pass);
    count->stopped_at_boundary = count->limit > 0 && count->passes_done >= count->limit;
    return count->stopped_at_boundary;
}
