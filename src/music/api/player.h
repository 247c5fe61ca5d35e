// What a libquillfen-xm player is: a loaded song with its own play state,
// the block being handed out, the pass count, and what is measured about
// the song only when someone asks (its length, the timeline seeks use).
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "music/api/pass_count.h"
#include "music/api/seek_timeline.h"
#include "music/module.h"
#include "music/song_length.h"

// A pass that does not end within an hour is taken to go on for ever: info
// reports the hour followed, and the frames left are unknown.
constexpr double kLongestPassSeconds = 3600;

struct qfxm_player {
    Module* module = nullptr;
    unsigned rate = 0;
    // The block the song was last rendered into; frames from block_at on
    // have not been handed out yet.
    std::vector<float> area;
    std::vector<int16_t> pcm;
    int32_t block_filled = 0;
    int32_t block_at = 0;
    uint64_t frames = 0;
    PassCount passes;
    bool ended = false;
    int stereo_separation = 100;  // percent; see stereo_separation.h
    // One pass from the start, measured on first use. The calls that read it
    // take a const player, as the measurement changes nothing they report.
    mutable std::unique_ptr<SongLength> length;
    SeekTimeline timeline;
    // For level meters, found on the first qfxm_get_channels: the loudest
    // frame of each stretch of kPeakStretch frames of every sample.
    mutable std::unordered_map<const Sample*, std::vector<uint16_t>> sample_peaks;
};

constexpr int32_t kPeakStretch = 256;

// One pass of the song, measured the first time it is asked for; a song
// that never comes back to a played row counts an hour.
const SongLength& player_length(const qfxm_player* player);
// Makes sure unread frames wait in the block; false once the song has ended.
bool player_refill(qfxm_player* player);
// Back to the song's first row as a fresh start would: play state, block
// and pass count; the pass limit stays.
void player_start_from_top(qfxm_player* player);
