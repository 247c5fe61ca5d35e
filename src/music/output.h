// Audio output and playback control: the looping PCM ring on the wave-out
// device, the mixing thread that refills it, and the position queries. One
// device plays one song at a time; the library's players (quillfen/xm.h)
// have no such limit.
#pragma once
#include <atomic>
#include <cstdint>

#include "music/block_info.h"
#include "music/module.h"
#include "music/output_geometry.h"

// One writer each: stop_request (main thread), fill_busy and thread_done
// (mixing thread).
extern std::atomic<uint8_t> stop_request;
extern std::atomic<uint8_t> fill_busy;
extern std::atomic<uint8_t> thread_done;

bool music_open_output(uint32_t rate);
void music_close_output();
// False, and nothing plays, without a module or when the ring's memory cannot be had.
bool music_play(Module* module);
bool music_stop(Module* module);
uint32_t music_get_order(Module* module);
uint32_t music_get_row(Module* module);
int32_t music_get_time(Module* module);
void music_fill_block();

// The geometry of the open device (44100 Hz before any opens).
const OutputGeometry& music_device_geometry();

// For tests: the ring the device plays and the block counters.
const int16_t* music_pcm_ring();
int32_t music_write_block();
int32_t music_heard_block();
