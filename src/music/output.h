// Audio output and playback control.
#pragma once
#include <atomic>
#include <cstdint>

#include "music/module.h"

// Output geometry, set when the output opens.
extern uint32_t output_rate;
extern int32_t block_frames;
extern int32_t ring_frames;
extern float inv_rate;
extern int32_t ramp_frames;
extern float ramp_recip;

// Sets the geometry for a rate; music_open_output does this, and so do
// offline renders and tests.
void output_set_geometry(uint32_t rate);

// 1 while the mixing thread fills a block.
extern std::atomic<uint8_t> fill_busy;

bool music_stop(Module* module);

// The play-state reset of music_play without any output: start values,
// tempo, channels zeroed and bound to the first voice bank.
void music_reset_play_state(Module* module);
