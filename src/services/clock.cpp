#include "services/clock.h"

#include <cstdint>

#include "platform/kernel.h"

float frame_dt = 0.0f;

namespace {
uint32_t clock_frequency = 1;
uint64_t clock_base = 0;
uint64_t clock_started = 0;
uint64_t last_read = 0;
uint64_t total_units = 0;  // 1/65536 s
uint64_t frames_ticked = 0;

uint64_t clock_read() {
    int64_t now = 0;
    QueryPerformanceCounter(&now);
    return static_cast<uint64_t>(now);
}
}  // namespace

void clock_start() {
    int64_t frequency = 0;
    QueryPerformanceFrequency(&frequency);
    // Only the low 32 bits serve as divisor.
    clock_frequency = static_cast<uint32_t>(frequency);
    if (clock_frequency == 0) clock_frequency = 1;
    clock_base = clock_read();
    clock_started = clock_base;
    total_units = 0;
    frames_ticked = 0;
    frame_dt = 0.0f;
}

void clock_tick() {
    last_read = clock_read();
    const uint64_t elapsed = last_read - clock_base;
    const auto units = static_cast<uint32_t>((elapsed * 65536u) / clock_frequency);
    // The base moves only by the ticks the units stand for, so the part of a
    // unit not yet handed out is carried into the next frame.
    clock_base += (static_cast<uint64_t>(units) * clock_frequency) >> 16;
    frame_dt = static_cast<float>(units) / 65536.0f;
    total_units += units;
    ++frames_ticked;
}

ClockDrift clock_drift() {
    // The counter read at the last tick: the time the frame clock should show.
    const double counter = static_cast<double>(last_read - clock_started) / clock_frequency;
    return {static_cast<double>(total_units) / 65536.0, counter, frames_ticked};
}
