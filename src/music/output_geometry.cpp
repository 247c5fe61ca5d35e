#include "music/output_geometry.h"

OutputGeometry output_geometry(uint32_t rate) {
    OutputGeometry g{};
    g.rate = rate;
    g.inv_rate = 1.0f / static_cast<float>(rate);
    g.block_frames = ((static_cast<int32_t>(rate) * 20 / 1000) + 3) & ~3;
    g.ring_frames = kBlockCount * g.block_frames;
    g.ramp_frames = static_cast<int32_t>(static_cast<uint64_t>(rate) * 128 / 44100);
    // Below 345 Hz the formula gives 0, and a ramp cannot be 0 frames long.
    if (g.ramp_frames < 1) g.ramp_frames = 1;
    g.ramp_recip = 1.0f / static_cast<float>(g.ramp_frames);
    return g;
}
