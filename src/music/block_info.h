// The song position recorded with each filled block: the block fill writes
// it, the device's position queries read it.
#pragma once
#include <atomic>
#include <cstdint>

// Written by the mixing thread, read by the queries on the main thread.
struct BlockInfo {
    std::atomic<uint8_t> order;
    std::atomic<uint8_t> row;
    std::atomic<int32_t> time_ms;
};
