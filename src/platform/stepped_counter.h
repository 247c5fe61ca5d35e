// A performance counter that is stepped by hand: offline captures run their
// frame clock on it, one exact step per frame, and tests move it at will.
// It starts at 0 with a frequency of 10^9.
#pragma once
#include <cstdint>

void stepped_counter_start(int64_t value, int64_t frequency);
void stepped_counter_advance(int64_t ticks);
