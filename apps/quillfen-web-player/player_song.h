// The song the player page has loaded, through the library's C API alone.
#pragma once
#include "quillfen/xm.h"

constexpr unsigned kPlayerRate = 44100;

// The loaded song's player; null before the first song loads.
qfxm_player* player_song();

// The stereo separation the listener chose (0 mono to 200, 100 as written):
// every song loaded from now on plays with it, and so does the one loaded.
void player_song_set_stereo(int percent);
