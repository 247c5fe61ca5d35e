/*
 * Records where a song goes from its start so a seek can land on any frame. seek_timeline_begin
 * makes a private copy of the song's flow, which must exist before seek_timeline_follow ticks it
 * forward, logging each row's start frame and each pass end. seek_timeline_passes_before reads
 * these back by binary search. seek_timeline_offer keeps play-state snapshots on a block grid
 * whose spacing doubles once kMostSnapshots is reached.
 */
#include "music/api/seek_timeline.h"

#include <algorithm>
#include <utility>

#include "music/block_fill.h"
#include "music/play_state.h"
#include "music/replay.h"

namespace {
// A second of blocks between snapshots (about 11 KB each): a seek then
// simulates half a second on average. Past kMostSnapshots the grid is
// thinned to every other one, so a long timeline keeps its memory bounded.
constexpr int64_t kSnapshotBlocks = 50;
constexpr size_t kMostSnapshots = 2048;

// Gives each distinct row key a number, adding a new one if needed; keys points at the map's own
// copy, which std::map never moves on later insertions.
uint32_t key_number(SeekTimeline* t, std::vector<int32_t> key) {
    const auto found = t->key_numbers.find(key);
    if (found != t->key_numbers.end()) return found->second;
    const auto number = static_cast<uint32_t>(t->keys.size());
    const auto added = t->key_numbers.emplace(std::move(key), number).first;
    t->keys.push_back(&added->first);
    t->key_last_pass.push_back(0);
    return number;
}

// A row about to start: logged, and counted as pass_count_stops counts it.
void log_row(SeekTimeline* t) {
    const uint32_t key = key_number(t, music_upcoming_row_key(&t->flow->module));
    const auto index = static_cast<uint32_t>(t->rows.size());
    uint32_t pass_start = t->rows.empty() ? 0 : t->rows.back().pass_start;
    const auto this_pass = static_cast<uint32_t>(t->passes + 1);
    // A key already played in the pass under way means the song has come round again: that pass
    // ends here, and this row starts the next one.
    if (t->key_last_pass[key] == this_pass) {
        ++t->passes;
        t->pass_ends.push_back(t->flow_frames);
        pass_start = index;
    }
    // Set after any increment, so the repeating row belongs to the new pass.
    t->key_last_pass[key] = static_cast<uint32_t>(t->passes + 1);
    t->rows.push_back({t->flow_frames, key, pass_start});
}
}  // namespace

void seek_timeline_begin(SeekTimeline* t, const Module* song) {
    *t = SeekTimeline{};
    t->started = true;
    t->flow = std::make_unique<FlowCopy>(song);
    music_reset_play_state(&t->flow->module);
    t->interval_blocks = kSnapshotBlocks;
}

void seek_timeline_follow(SeekTimeline* t, int64_t frame, int passes) {
    Module* m = &t->flow->module;
    while (t->flow_frames <= frame && (passes == 0 || t->passes < passes)) {
        // Following that stopped on this row at a pass limit resumes on it; the flag keeps it from
        // being logged twice.
        if (m->tick == 0 && !t->row_logged) {
            log_row(t);
            t->row_logged = true;
        }
        // The row that ended the limit-th pass is logged but not ticked past, so flow_frames stays
        // at its start.
        if (passes > 0 && t->passes >= passes) return;
        replay_flow_tick(m);
        t->flow_frames += m->frames_per_tick;
        t->row_logged = false;
    }
}

int seek_timeline_passes_before(const SeekTimeline* t, int64_t frame, std::set<std::vector<int32_t>>* played_rows) {
    played_rows->clear();
    const auto after = std::lower_bound(t->rows.begin(), t->rows.end(), frame,
                                        [](const FlowRow& row, int64_t at) { return row.frame < at; });
    if (after == t->rows.begin()) return 0;
    const FlowRow& last = *(after - 1);
    for (auto row = t->rows.begin() + last.pass_start; row != after; ++row) {
        played_rows->insert(played_rows->end(), *t->keys[row->key]);
    }
    // Counts only the passes whose end frame lies before frame; a pass ending exactly at frame is
    // not counted.
    const auto ended = std::lower_bound(t->pass_ends.begin(), t->pass_ends.end(), frame);
    return static_cast<int>(ended - t->pass_ends.begin());
}

void seek_timeline_offer(SeekTimeline* t, const Module* module, int64_t block) {
    // Only the next grid point past the last snapshot is kept: with interval 50 and 3 snapshots,
    // only block 150 is accepted.
    if (block % t->interval_blocks != 0 || block / t->interval_blocks != static_cast<int64_t>(t->snapshots.size())) {
        return;
    }
    t->snapshots.emplace_back();
    music_snapshot_take(module, &t->snapshots.back());
    if (t->snapshots.size() < kMostSnapshots) return;
    // At 2048 snapshots, those at even indices 0..2046 move to 0..1023, and the interval doubles
    // from 50 to 100. Snapshot i then still holds block i * interval_blocks.
    for (size_t i = 0; 2 * i < t->snapshots.size(); ++i) t->snapshots[i] = std::move(t->snapshots[2 * i]);
    t->snapshots.resize((t->snapshots.size() + 1) / 2);
    t->interval_blocks *= 2;
}
