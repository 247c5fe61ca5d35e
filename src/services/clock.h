// The frame clock: frame_dt, the seconds between two frames measured on the
// performance counter, with what one frame leaves over carried into the next.
#pragma once
#include <cstdint>

// Seconds since the previous frame, a multiple of 1/65536 s; 0 before the first tick.
extern float frame_dt;

void clock_start();
void clock_tick();

// For long-run checks: the frame clock's total (the sum of every frame_dt)
// beside the counter's elapsed time from clock_start to the last tick, in seconds.
struct ClockDrift {
    double frame_clock_seconds;
    double counter_seconds;
    uint64_t frames;
};
ClockDrift clock_drift();
