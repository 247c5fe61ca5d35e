// Songs for the benchmarks, built in memory.
#pragma once
#include "xm_writer.h"

// A generated 32-channel song of about a minute: every channel busy with
// looping instruments, pitches spread over five octaves, some vibrato,
// volume slides and ping-pong loops.
xmw::Song bench_song_32_channels();

// A large one, as songs that take a while to load are: 32 channels over
// about four and a half minutes and 1.4 MB (sixteen long 16-bit samples),
// with volume and panning envelopes, auto-vibrato, vibrato, arpeggios,
// portamentos and slides.
xmw::Song bench_song_large();
