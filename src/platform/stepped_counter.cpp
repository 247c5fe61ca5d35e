/*
 * Two plain globals back the performance-counter calls: start sets value and frequency, advance
 * adds ticks, and the queries read them and never fail; start(0, 60) with advance(1) per frame
 * reads 1/60 s per frame.
 */
#include "platform/stepped_counter.h"

#include "platform/kernel.h"

namespace {
int64_t counter_value = 0;
int64_t counter_frequency = 1000000000;
}  // namespace

void stepped_counter_start(int64_t value, int64_t frequency) {
    counter_value = value;
    counter_frequency = frequency;
}

void stepped_counter_advance(int64_t ticks) { counter_value += ticks; }

BOOL QueryPerformanceFrequency(int64_t* frequency) {
    *frequency = counter_frequency;
    return TRUE;
}

BOOL QueryPerformanceCounter(int64_t* counter) {
    *counter = counter_value;
    return TRUE;
}
