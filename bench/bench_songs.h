// Songs for the benchmarks, built in memory.
#pragma once
#include "xm_writer.h"

// A generated 32-channel song of about a minute: every channel busy with
// looping instruments, pitches spread over five octaves, some vibrato,
// volume slides and ping-pong loops.
xmw::Song bench_song_32_channels();
