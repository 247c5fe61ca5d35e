// The performance counter on the page's clock, in microseconds (browsers
// round it coarser than that), with the picture tests' fixed clock.
#include <emscripten.h>

#include <cmath>

#include "platform/kernel.h"
#include "platform/test_clock.h"

BOOL QueryPerformanceFrequency(int64_t* frequency) {
    if (!test_clock_frequency(frequency)) *frequency = 1000000;
    return TRUE;
}

BOOL QueryPerformanceCounter(int64_t* counter) {
    if (!test_clock_counter(counter)) *counter = static_cast<int64_t>(std::floor(emscripten_get_now() * 1000.0));
    return TRUE;
}
