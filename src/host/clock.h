#pragma once

// Seconds since the previous frame, a multiple of 1/65536 s; 0 before the first tick.
extern float frame_dt;

void clock_start();
void clock_tick();
