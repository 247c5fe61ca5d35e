#include "music/api/pass_count.h"

#include <utility>

#include "music/song_length.h"

bool pass_count_stops(PassCount* count, const Module* m) {
    if (m->tick != 0) return false;
    if (count->stopped_at_boundary) {
        count->stopped_at_boundary = false;
        return false;
    }
    std::vector<int32_t> key = music_upcoming_row_key(m);
    if (count->played_rows.insert(key).second) return false;
    ++count->passes_done;
    count->played_rows.clear();
    count->played_rows.insert(std::move(key));
    count->stopped_at_boundary = count->limit > 0 && count->passes_done >= count->limit;
    return count->stopped_at_boundary;
}
