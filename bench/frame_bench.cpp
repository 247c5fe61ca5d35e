// The presentation's frame: the four effects at 640x480, for some hundreds
// of frames. Against the recording device it measures our own code alone
// (the effects, the toolkit, the calls); on the offscreen OpenGL device it
// measures the whole frame as llvmpipe draws it.
#include <benchmark/benchmark.h>

#include "gfx/device.h"
#include "host/fx_lists.h"
#include "host/host.h"
#include "platform/gl/gl_device.h"
#include "platform/stepped_counter.h"
#include "services/clock.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

namespace {
void BM_FrameOnOpenGL(benchmark::State& state) {
    stepped_counter_start(1, 60 * 1000000);
    if (gfx_init_device(nullptr) != 0 || fx_init_all() != 0) {
        state.SkipWithError("no offscreen OpenGL device");
        return;
    }
    clock_start();
    for (auto _ : state) {
        stepped_counter_advance(1000000);  // 60 frames per second of animation
        host_frame();
        glFinish();  // count the driver's drawing, not just the queueing
    }
    fx_cleanup_all();
    gfx_release();
}
// Wall-clock time: the driver's threads draw while this one waits in glFinish.
BENCHMARK(BM_FrameOnOpenGL)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
