// A performance counter that a driver steps by hand: offline captures run
// their frame clock on it, one exact step per frame.
#pragma once
#include <cstdint>

void stepped_counter_start(int64_t value, int64_t frequency);
void stepped_counter_advance(int64_t ticks);
