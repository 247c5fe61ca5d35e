// The performance counter, with a fixed clock for picture tests
// (platform/test_clock.h).
#include "platform/kernel.h"
#include "platform/test_clock.h"

BOOL QueryPerformanceFrequency(int64_t* frequency) {
    if (test_clock_frequency(frequency)) return TRUE;
    LARGE_INTEGER value;
    const BOOL ok = ::QueryPerformanceFrequency(&value);
    *frequency = value.QuadPart;
    return ok;
}

BOOL QueryPerformanceCounter(int64_t* counter) {
    if (test_clock_counter(counter)) return TRUE;
    LARGE_INTEGER value;
    const BOOL ok = ::QueryPerformanceCounter(&value);
    *counter = value.QuadPart;
    return ok;
}
