// Audio output and playback control: the looping PCM ring on the wave-out
// device, the mixing thread that refills it, and the position queries.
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
constexpr int32_t kBlockCount = 100;

// The rates the output accepts; below 1000 Hz a block would hold no frames.
constexpr uint32_t kMinOutputRate = 1000;
constexpr uint32_t kMaxOutputRate = 768000;

// Sets the geometry for a rate; music_open_output does this, and so do
// offline renders and tests.
void output_set_geometry(uint32_t rate);

// The song position recorded for one block of the ring. Written by the
// mixing thread, read by the queries on the main thread.
struct BlockInfo {
    std::atomic<uint8_t> order;
    std::atomic<uint8_t> row;
    std::atomic<int32_t> time_ms;
};

// One writer each: stop_request (main thread), fill_busy and thread_done
// (mixing thread).
extern std::atomic<uint8_t> stop_request;
extern std::atomic<uint8_t> fill_busy;
extern std::atomic<uint8_t> thread_done;

bool music_open_output(uint32_t rate);
void music_close_output();
bool music_play(Module* module);
bool music_stop(Module* module);
uint32_t music_get_order(Module* module);
uint32_t music_get_row(Module* module);
int32_t music_get_time(Module* module);
void music_fill_block();

// The play-state reset of music_play without any output: start values,
// tempo, a cleared voice table, channels zeroed and bound to the first bank.
void music_reset_play_state(Module* module);

// The offline path: the same block fill with no device. Blocks come out in
// the order the device would have been given them.
bool music_render_start(Module* module, uint32_t rate);
// Fills the next block and returns its block_frames stereo frames.
const int16_t* music_render_block();
void music_render_stop();

// For tests: the ring the device plays and the block counters.
const int16_t* music_pcm_ring();
int32_t music_write_block();
int32_t music_heard_block();
