// The shader device on a real offscreen context (Mesa's llvmpipe, core or
// ES as QUILLFEN_GL says): the programs of the presentation are all made
// within its first second, and no later frame compiles anything.
#include <gtest/gtest.h>

#include "gfx/device.h"
#include "host/fx_lists.h"
#include "host/host.h"
#include "platform/gl/gl_device.h"
#include "platform/stepped_counter.h"
#include "services/clock.h"

namespace {
constexpr int64_t kTicksPerFrame = 1000000;

void run_frames(int count) {
    for (int i = 0; i < count; ++i) {
        host_frame();
        stepped_counter_advance(kTicksPerFrame);
    }
}

TEST(GlPrograms, AllMadeInTheFirstSecond) {
    stepped_counter_start(1, 60 * kTicksPerFrame);
    ASSERT_EQ(gfx_init_device(nullptr), 0) << "no offscreen OpenGL device";
    ASSERT_EQ(fx_init_all(), 0);
    clock_start();
    GlDevice* device = gl_live_device();
    run_frames(60);
    const size_t after_one_second = device->program_count();
    // Band, mesh, particles and text: one combination of states each.
    EXPECT_EQ(after_one_second, 4u);
    run_frames(600);
    EXPECT_EQ(device->program_count(), after_one_second);
    fx_cleanup_all();
    gfx_release();
}
}  // namespace
