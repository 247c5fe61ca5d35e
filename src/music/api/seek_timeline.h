// Where a player's song goes from its start, kept for seeking: every row it
// plays with the frame the row starts at and the passes it ends (following
// the flow alone, which is cheap), and snapshots of the whole play state at
// block starts a few seconds apart (taken while a seek simulates forward).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "music/play_snapshot.h"
#include "music/song_length.h"

struct FlowRow {
    int64_t frame;        // where the row's first tick starts
    uint32_t key;         // its row key, by number (see SeekTimeline::keys)
    uint32_t pass_start;  // the row (index) at which its pass began
};

struct SeekTimeline {
    bool started = false;
    // The flow, followed as far as seeks have needed.
    std::unique_ptr<FlowCopy> flow;
    int64_t flow_frames = 0;
    // The row under way at flow_frames is logged: following stopped on it
    // at a pass limit and may go on from there when the limit is raised.
    bool row_logged = false;
    std::vector<FlowRow> rows;
    std::map<std::vector<int32_t>, uint32_t> key_numbers;
    std::vector<const std::vector<int32_t>*> keys;
    std::vector<uint32_t> key_last_pass;  // 1 + the pass each key was last played in; 0 never
    int passes = 0;                       // passes ended so far
    std::vector<int64_t> pass_ends;       // the frame at which each ended
    // Snapshot i is the play state at block i * interval_blocks.
    std::vector<PlaySnapshot> snapshots;
    int64_t interval_blocks = 0;
};

// Starts the timeline of a song: mutes leave its play state alone, so one
// timeline serves whatever channels are muted.
void seek_timeline_begin(SeekTimeline* timeline, const Module* song);
// Follows the flow until every row that starts at or before frame is known,
// or passes have ended (0: no such limit).
void seek_timeline_follow(SeekTimeline* timeline, int64_t frame, int passes);
// The passes ended, and the rows of the pass under way, before frame: what
// a player's pass count holds when it reaches frame from the start.
int seek_timeline_passes_before(const SeekTimeline* timeline, int64_t frame,
                                std::set<std::vector<int32_t>>* played_rows);
// Keeps a snapshot of the state at a block start when it falls on the grid
// and lies beyond the last one; thins the grid when there are many.
void seek_timeline_offer(SeekTimeline* timeline, const Module* module, int64_t block);
