// The performance counter, with a fixed clock for picture tests.
//
// QUILLFEN_TEST_CLOCK="FPS,SEED,FRAME" makes the counter move as an offline
// capture's does: its frequency is FPS steps of a frame, the first two
// reads (the random seed, the frame clock's start) give SEED, each later
// read (one per frame) one frame more, up to frame FRAME, where it stays.
// The presentation then shows exactly the capture's frame FRAME, for as long
// as it runs, so a screenshot taken at any time can be compared with it.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/kernel.h"

namespace {
constexpr int64_t kTicksPerFrame = 1000000;

struct TestClock {
    bool on = false;
    int64_t fps = 0;
    int64_t seed = 0;
    int64_t last_frame = 0;
};

TestClock read_test_clock() {
    TestClock clock;
    const char* text = std::getenv("QUILLFEN_TEST_CLOCK");
    long long fps = 0, seed = 0, frame = 0;
    if (text && std::sscanf(text, "%lld,%lld,%lld", &fps, &seed, &frame) == 3 && fps > 0 && fps <= 1000 &&
        seed >= 0 && frame >= 0) {
        clock = {true, fps, seed, frame};
    }
    return clock;
}

const TestClock& test_clock() {
    static const TestClock clock = read_test_clock();
    return clock;
}

std::atomic<int64_t> test_reads{0};
}  // namespace

BOOL QueryPerformanceFrequency(int64_t* frequency) {
    if (test_clock().on) {
        *frequency = test_clock().fps * kTicksPerFrame;
        return TRUE;
    }
    LARGE_INTEGER value;
    const BOOL ok = ::QueryPerformanceFrequency(&value);
    *frequency = value.QuadPart;
    return ok;
}

BOOL QueryPerformanceCounter(int64_t* counter) {
    const TestClock& clock = test_clock();
    if (clock.on) {
        const int64_t read = test_reads++;
        const int64_t frame = read < 2 ? 0 : (read - 2 < clock.last_frame ? read - 2 : clock.last_frame);
        *counter = clock.seed + frame * kTicksPerFrame;
        return TRUE;
    }
    LARGE_INTEGER value;
    const BOOL ok = ::QueryPerformanceCounter(&value);
    *counter = value.QuadPart;
    return ok;
}
