// Filling one block of sound: the same for the device ring and the offline
// path, so both give the same samples.
#pragma once
#include <cstdint>

#include "music/module.h"

struct BlockInfo;

// Stops a fill early at a tick boundary; none is the default.
using FillStop = bool (*)(Module* module, void* context);

// Runs the song's ticks and mixes its voices into area (zeroed here) for
// up to the geometry's block_frames, converts them into pcm, and records
// the position in info when given. Returns the frames filled: all of them,
// unless stop said so before a tick.
int32_t music_fill_block_into(Module* module, float* area, int16_t* pcm, BlockInfo* info, FillStop stop = nullptr,
                              void* stop_context = nullptr);

// The same block without its sound: the song and its voices end where
// music_fill_block_into would leave them. Returns the frames passed.
int32_t music_advance_block(Module* module, FillStop stop = nullptr, void* stop_context = nullptr);

// Sets the rate the song's play state works at (music_play and the
// offline path set it themselves); for length measurements and tests.
void music_set_rate(Module* module, uint32_t rate);

// The play-state reset of music_play without any output: start values,
// tempo, a cleared voice table, channels zeroed and bound to the first bank.
void music_reset_play_state(Module* module);
