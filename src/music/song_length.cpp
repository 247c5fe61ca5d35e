#include "music/song_length.h"

#include <set>
#include <vector>

#include "music/block_fill.h"
#include "music/play_state.h"
#include "music/replay.h"

std::vector<int32_t> music_upcoming_row_key(const Module* m) {
    std::vector<int32_t> key;
    key.push_back(m->next_order >= 0 ? m->next_order : m->order);
    key.push_back(m->next_row >= 0 ? m->next_row : m->row);
    const int count = m->channel_count < kChannelCount ? m->channel_count : kChannelCount;
    for (int c = 0; c < count; ++c) key.push_back(m->play->channels[c].pattern_loop_count);
    return key;
}

SongLength music_measure_length(Module* m, double max_seconds) {
    music_reset_play_state(m);
    const auto cap = static_cast<int64_t>(max_seconds * m->play->geometry.rate);
    std::set<std::vector<int32_t>> played;
    SongLength length{0, false};
    while (true) {
        if (m->tick == 0 && !played.insert(music_upcoming_row_key(m)).second) return length;
        if (length.frames >= cap) {
            length.capped = true;
            return length;
        }
        m->on_tick(m);
        length.frames += m->frames_per_tick;
    }
}
