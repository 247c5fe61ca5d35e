// The device's block fill with no device, one block at a time in the order
// the device would have been given them, on a Module loaded any way: for
// the tests, fuzz targets and benchmarks that look inside the player.
// Programs render through the library (quillfen/xm.h), which fills the same
// blocks. Each song renders on its own, so any number render side by side.
#pragma once
#include <cstdint>

#include "music/module.h"

bool music_render_start(Module* module, uint32_t rate);
// Fills the next block and returns its block_frames stereo frames, or null
// when the song is not rendering.
const int16_t* music_render_block(Module* module);
void music_render_stop(Module* module);
