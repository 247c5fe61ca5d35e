// The song the player page has loaded, through the library's C API alone.
#pragma once
#include "quillfen/xm.h"

constexpr unsigned kPlayerRate = 44100;

// The loaded song's player; null before the first song loads.
qfxm_player* player_song();
