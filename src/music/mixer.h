// The software mixer: resamples every sounding voice into a float stereo
// area with linear interpolation, volume ramps and loops.
#pragma once
#include <cstdint>

struct PlayState;

// Adds frames of every sounding voice of the player into area (interleaved
// left, right, on the 16-bit scale). The caller zeroes the area.
void mixer_mix(PlayState* play, float* area, int32_t frames);
// Rounds half to even and clamps to 16 bits.
void mixer_to_pcm16(int16_t* destination, const float* source, int32_t frames);
