// The performance counter: a monotonic clock counted in nanoseconds.
#include <chrono>

#include "platform/kernel.h"

BOOL QueryPerformanceFrequency(int64_t* frequency) {
    *frequency = 1000000000;
    return TRUE;
}

BOOL QueryPerformanceCounter(int64_t* counter) {
    *counter = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count();
    return TRUE;
}
