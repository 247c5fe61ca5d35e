// The sizes that follow from the output rate: the same for the device ring
// and the offline path, so both cut the song into the same blocks.
#pragma once
#include <cstdint>

struct OutputGeometry {
    uint32_t rate;
    int32_t block_frames;  // 20 ms, rounded up to a multiple of 4
    int32_t ring_frames;   // the device's looping ring: kBlockCount blocks
    float inv_rate;
    int32_t ramp_frames;  // the length of a volume ramp
    float ramp_recip;
};

// The rates the output accepts; below 1000 Hz a block would hold no frames.
constexpr uint32_t kMinOutputRate = 1000;
constexpr uint32_t kMaxOutputRate = 768000;
constexpr int32_t kBlockCount = 100;

OutputGeometry output_geometry(uint32_t rate);
