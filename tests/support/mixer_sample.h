// A sample block laid out as the loader leaves it: 8 zero frames in front
// (the heap's guard), the frames, then an 8-frame tail with the guard frame.
#pragma once
#include <vector>

#include "music/module.h"
#include "platform/heap.h"

struct TestSample {
    Sample sample{};
    explicit TestSample(const std::vector<int16_t>& frames, uint8_t mode = kLoopNone, uint32_t loop_start = 0,
                        uint32_t loop_length = 0) {
        sample.length = static_cast<uint32_t>(frames.size());
        sample.data = static_cast<int16_t*>(mem_alloc_array(frames.size() + 8, 2));
        for (size_t i = 0; i < frames.size(); ++i) sample.data[i] = frames[i];
        sample.loop_mode = mode;
        sample.loop_start = mode == kLoopNone ? 0 : loop_start;
        sample.loop_length = mode == kLoopNone ? sample.length : loop_length;
        const uint32_t end = sample.loop_start + sample.loop_length;
        if (mode == kLoopForward) sample.data[end] = sample.data[sample.loop_start];
        if (mode == kLoopPingPong) sample.data[end] = sample.data[end - 1];
    }
    TestSample(const TestSample&) = delete;
    TestSample& operator=(const TestSample&) = delete;
    ~TestSample() { mem_free(sample.data); }
};
