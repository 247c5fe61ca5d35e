// The presentation's whole frame, the four effects at 640x480, on the
// offscreen OpenGL device as llvmpipe draws it, for 300 frames.
// frame_own_code_bench times the same frame without the drawing.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "gfx/device.h"
#include "host/fx_lists.h"
#include "host/host.h"
#include "platform/stepped_counter.h"
#include "services/clock.h"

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
