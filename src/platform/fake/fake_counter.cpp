// A performance counter that moves only when a test moves it.
#include "platform/fake/recording.h"
#include "platform/kernel.h"

namespace {
int64_t counter_value = 0;
int64_t counter_frequency = 1000000000;
}  // namespace

void recording_set_counter(int64_t value, int64_t frequency) {
    counter_value = value;
    counter_frequency = frequency;
}

void recording_advance_counter(int64_t ticks) { counter_value += ticks; }

BOOL QueryPerformanceFrequency(int64_t* frequency) {
    *frequency = counter_frequency;
    return TRUE;
}

BOOL QueryPerformanceCounter(int64_t* counter) {
    *counter = counter_value;
    return TRUE;
}
