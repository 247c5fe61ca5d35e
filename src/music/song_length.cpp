/*
 * Measures one pass of a song by running its flow tick by tick, from a reset, on a FlowCopy
 * holding its own position and channel flow fields. At each row's first tick it records a key of
 * position, pending jump and loop counts; the pass ends when a key repeats or the frame cap is
 * reached, noting the frame each order is first entered.
 */
#include "music/song_length.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <set>
#include <vector>

#include "music/block_fill.h"
#include "music/play_state.h"
#include "music/replay.h"

std::vector<int32_t> music_upcoming_row_key(const Module* m) {
    std::vector<int32_t> key;
    // A pending jump's order and row, when not negative, stand in for the current ones.
    key.push_back(m->next_order >= 0 ? m->next_order : m->order);
    key.push_back(m->next_row >= 0 ? m->next_row : m->row);
    key.push_back(m->break_row);
    const int count = m->channel_count < kChannelCount ? m->channel_count : kChannelCount;
    for (int c = 0; c < count; ++c) key.push_back(m->play->channels[c].pattern_loop_count);
    return key;
}

FlowCopy::FlowCopy(const Module* song) : module(*song), play(new PlayState) {
    const PlayState* from = song->play;
    play->geometry = from->geometry;
    std::copy(std::begin(from->channels), std::end(from->channels), std::begin(play->channels));
    play->loop_jump_row = from->loop_jump_row;
    play->jump_mark = from->jump_mark;
    module.play = play;
}

FlowCopy::~FlowCopy() { delete play; }

SongLength music_measure_length(const Module* song, double max_seconds) {
    FlowCopy flow(song);
    Module* m = &flow.module;
    music_reset_play_state(m);
    // Worked: 600 seconds at 48000 Hz caps the pass at 28,800,000 frames; since the check precedes
    // each tick, it overshoots by less than one tick.
    const auto cap = static_cast<int64_t>(max_seconds * m->play->geometry.rate);
    std::set<std::vector<int32_t>> played;
    SongLength length{0, false, std::vector<int64_t>(256, -1)};
    while (true) {
        if (m->tick == 0) {
            std::vector<int32_t> key = music_upcoming_row_key(m);
            const auto order = static_cast<size_t>(key[0]) & 255;
            // A repeated key ends the pass without counting that row.
            if (!played.insert(std::move(key)).second) return length;
            if (length.order_frames[order] < 0) length.order_frames[order] = length.frames;
        }
        if (length.frames >= cap) {
            length.capped = true;
            return length;
        }
        replay_flow_tick(m);
        length.frames += m->frames_per_tick;
    }
}
