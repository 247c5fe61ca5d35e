#include <gtest/gtest.h>

#include <cmath>

#include "platform/stepped_counter.h"
#include "services/clock.h"

namespace {
TEST(FrameClock, ImmediateTicksAreZeroAndNeverNegative) {
    stepped_counter_start(123456789, 1000000000);
    clock_start();
    EXPECT_EQ(frame_dt, 0.0f);
    clock_tick();
    EXPECT_EQ(frame_dt, 0.0f);
    stepped_counter_advance(20000);  // 20 us: one unit of 1/65536 s and a remainder
    clock_tick();
    EXPECT_EQ(frame_dt, 1.0f / 65536.0f);
    stepped_counter_advance(1);
    clock_tick();
    EXPECT_GE(frame_dt, 0.0f);
}

TEST(FrameClock, CarriedRemainderKeepsTheSumOnTime) {
    // The platform's nanosecond counter and a frame length that leaves a
    // remainder every frame. The base moves by whole ticks only, so at most
    // one tick per frame is counted twice: well inside one unit here.
    const int64_t frequency = 1000000000;
    stepped_counter_start(0, frequency);
    clock_start();
    double sum = 0;
    const int64_t frame_ticks = 16666667;
    const int frames = 10000;
    for (int i = 0; i < frames; ++i) {
        stepped_counter_advance(frame_ticks);
        clock_tick();
        sum += frame_dt;
    }
    const double elapsed = static_cast<double>(frame_ticks) * frames / static_cast<double>(frequency);
    EXPECT_NEAR(sum, elapsed, 1.0 / 65536.0);
}

TEST(FrameClock, RemainderGoesIntoTheNextFrame) {
    stepped_counter_start(0, 65536 * 3);
    clock_start();
    stepped_counter_advance(5);  // one unit (3 ticks) and 2 ticks left over
    clock_tick();
    EXPECT_EQ(frame_dt, 1.0f / 65536.0f);
    stepped_counter_advance(1);  // with the carried 2 ticks: another unit
    clock_tick();
    EXPECT_EQ(frame_dt, 1.0f / 65536.0f);
    clock_tick();
    EXPECT_EQ(frame_dt, 0.0f);
}

TEST(FrameClock, UsesOnlyTheLowBitsOfTheFrequency) {
    stepped_counter_start(0, (int64_t{1} << 32) + 1000);
    clock_start();
    stepped_counter_advance(500);
    clock_tick();
    EXPECT_EQ(frame_dt, 0.5f);
}
}  // namespace
