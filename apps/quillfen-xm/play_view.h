// The tracker view of quillfen-xm play: the playing pattern's rows with the
// current one highlighted, a level meter per channel, and the position,
// speed, tempo and time against the song's length, drawn as one block of
// text for a terminal of the given size.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "quillfen/xm.h"

// What one picture shows, copied from the player in one go.
struct PlayViewFrame {
    std::string title;
    qfxm_info info{};
    qfxm_position position{};
    std::vector<qfxm_channel> channels;
    std::vector<qfxm_cell> cells;  // the pattern's rows, info.channels cells each
    int rows = 0;                  // of the playing pattern
    uint32_t muted = 0;            // bit c: channel c (from 0) is muted
    bool paused = false;
    bool protracker = false;  // a MOD: cells as ProTracker shows them
    int song = 1, songs = 1;  // the song's place in the list, from 1, and the list's length
    std::string notice;       // a line about the list, such as a song skipped; "" for none
    int columns = 80, lines = 24;
};

// Copies what the view needs from the player; the caller keeps the sound
// thread away from it meanwhile.
void play_view_capture(const qfxm_player* player, PlayViewFrame* frame);

// The whole screen: each line cleared to its end, nothing left below, so a
// redraw over the last one never shows a blank screen in between.
std::string play_view_draw(const PlayViewFrame& frame);

// "C-4", "C#4", "===" (key off), "---" (none).
std::string play_view_note(uint8_t note);
// The volume column as trackers show it: "40" for a volume, "+3" for a slide up, ".." for none.
std::string play_view_volume(uint8_t volume);
// "A0F", "..." for none.
std::string play_view_effect(uint8_t effect, uint8_t param);
// A MOD's cell as ProTracker shows it: its octaves (note 37 is C-1), the
// sample, the effect in hexadecimal, no volume column: "C-1 01 C20".
std::string play_view_protracker_cell(const qfxm_cell& cell);

// Switch the terminal to a screen of its own with the cursor hidden, and back.
const char* play_view_enter();
const char* play_view_leave();
