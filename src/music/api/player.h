// What a libquillfen-xm player is: a loaded song with its own play state,
// the block being handed out, the pass count, and what is measured about
// the song only when someone asks (its length, the timeline seeks use).
#pragma once
#include <cstdint>
#include <exception>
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
    // What stopped the fill under way when memory ran out in it (see player_refill).
    std::exception_ptr fill_failure;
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
// When memory runs out in the fill it throws, once the block holds the
// frames made before, and the player has ended there.
bool player_refill(qfxm_player* player);
// Back to the song's first row as a fresh start would: play state, block
// and pass count; the pass limit stays.
void player_start_from_top(qfxm_player* player);

// Nothing thrown may pass the C API (quillfen/xm.h promises its callers
// that no call ends the process): each entry's body is a function-try-block
// whose handler gives the entry's failure value, with these for its part.
// In practice what throws is std::bad_alloc, when memory runs out.
//
// Inside a handler: why the exception was thrown, for the error text.
const char* api_exception_reason() noexcept;
// A call that failed part way through moving the player leaves it stopped
// at the song's start, as a fresh player that has ended: its seek timeline
// dropped, nothing more rendered until a seek (or qfxm_set_passes) starts
// it again.
void player_stop_at_start(qfxm_player* player) noexcept;
