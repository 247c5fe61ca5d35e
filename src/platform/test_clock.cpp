/*
 * Reads QUILLFEN_TEST_CLOCK once into a static TestClock that both calls share. A single atomic
 * read count drives the counter, so every caller on any thread advances the same sequence of
 * frames.
 */
#include "platform/test_clock.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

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
    // Anything but three numbers, with fps from 1 to 1000 and seed and frame not negative, leaves
    // the clock off.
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

bool test_clock_frequency(int64_t* frequency) {
    if (!test_clock().on) return false;
    *frequency = test_clock().fps * kTicksPerFrame;
    return true;
}

bool test_clock_counter(int64_t* counter) {
    const TestClock& clock = test_clock();
    if (!clock.on) return false;
    const int64_t read = test_reads++;
    // With last_frame 3, reads 0 and 1 give frame 0, reads 2 to 5 give frames 0 to 3, and every
    // later read stays at 3.
    const int64_t frame = read < 2 ? 0 : (read - 2 < clock.last_frame ? read - 2 : clock.last_frame);
    *counter = clock.seed + frame * kTicksPerFrame;
    return true;
}
