// Seeking a player to any time, bit for bit: the state a player rendering
// from the start has at that frame, found from the nearest snapshot by
// simulating the song and its voices forward without mixing.
#include <cmath>

#include "music/api/player.h"
#include "music/block_fill.h"
#include "music/play_state.h"
#include "music/replay.h"
#include "quillfen/xm.h"

namespace {
// Seeks reach this far into a song that plays forever; simulating further
// would take the caller's thread for longer than a seek should.
constexpr double kFarthestSeekSeconds = 86400;

// The song's first frame, as a fresh player has it.
void take_first_snapshot(qfxm_player* player) {
    Module* m = player->module;
    music_reset_play_state(m);
    seek_timeline_offer(&player->timeline, m, 0);
}

// Puts the player's song at the start of block, simulating from the nearest
// snapshot and keeping new snapshots on the way.
void move_to_block(qfxm_player* player, int64_t block) {
    SeekTimeline* t = &player->timeline;
    if (t->snapshots.empty()) take_first_snapshot(player);
    const auto nearest = std::min<int64_t>(block / t->interval_blocks, static_cast<int64_t>(t->snapshots.size()) - 1);
    Module* m = player->module;
    music_snapshot_restore(m, t->snapshots[static_cast<size_t>(nearest)]);
    for (int64_t at = nearest * t->interval_blocks; at < block;) {
        music_advance_block(m);
        seek_timeline_offer(t, m, ++at);
    }
}

bool seconds_accepted(double seconds) { return seconds >= 0 && seconds <= kFarthestSeekSeconds; }
}  // namespace

extern "C" {

int qfxm_seek_seconds(qfxm_player* player, double seconds) try {
    if (!player || !seconds_accepted(seconds)) return -1;
    const auto frame = static_cast<int64_t>(std::llround(seconds * player->rate));
    SeekTimeline* t = &player->timeline;
    if (!t->started) seek_timeline_begin(t, player->module);
    const int limit = player->passes.limit;
    seek_timeline_follow(t, frame, limit);
    if (limit > 0 && t->passes >= limit && t->pass_ends[static_cast<size_t>(limit - 1)] < frame) return -1;

    const int32_t block_frames = player->module->play->geometry.block_frames;
    const int64_t block = frame / block_frames;
    move_to_block(player, block);
    player->passes.passes_done = seek_timeline_passes_before(t, block * block_frames, &player->passes.played_rows);
    player->passes.stopped_at_boundary = false;
    player->ended = false;
    player->block_filled = player->block_at = 0;
    player_refill(player);
    player->block_at = static_cast<int32_t>(frame - block * block_frames);
    player->frames = static_cast<uint64_t>(frame);
    return 0;
} catch (...) {
    player_stop_at_start(player);
    return -1;
}

int64_t qfxm_frames_left(const qfxm_player* player) try {
    if (!player) return -1;
    const int64_t waiting = player->block_filled - player->block_at;
    if (player->ended) return waiting;
    if (player->passes.limit == 0) return -1;
    FlowCopy flow(player->module);
    Module* m = &flow.module;
    PassCount passes = player->passes;
    const auto longest = static_cast<int64_t>(kLongestPassSeconds * player->rate);
    // The rest of the tick under way, then whole ticks, each beginning with
    // the check a fill makes there.
    int64_t total = waiting + m->tick_frames_left;
    int64_t since_pass = 0;
    int passes_seen = passes.passes_done;
    while (!pass_count_stops(&passes, m)) {
        if (passes.passes_done != passes_seen) {
            passes_seen = passes.passes_done;
            since_pass = 0;
        }
        replay_flow_tick(m);
        total += m->frames_per_tick;
        since_pass += m->frames_per_tick;
        if (since_pass > longest) return -1;
    }
    return total;
} catch (...) {
    return -1;
}

}  // extern "C"
