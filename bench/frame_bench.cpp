// The presentation's frame: the four effects, for some hundreds of frames,
// on the offscreen OpenGL device, which measures the whole frame as llvmpipe
// draws it. --size WxH draws the picture as a capture of that size would
// (1920x1080 holds a multisampled 1440x1080 picture); the default is
// 640x480. Google Benchmark's own options follow it. frame_own_code_bench
// times the same frame without the drawing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "gfx/device.h"
#include "host/fx_lists.h"
#include "host/host.h"
#include "platform/display_mode.h"
#include "platform/gl/gl_device.h"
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
    std::vector<BYTE> picture;
    for (auto _ : state) {
        stepped_counter_advance(1000000);  // 60 frames per second of animation
        host_frame();
        // Reading the picture back waits for the driver's drawing, as a capture does.
        gl_live_device()->read_back_buffer(&picture);
    }
    state.counters["width"] = gl_live_device()->picture_width();
    state.counters["height"] = gl_live_device()->picture_height();
    // One program per combination of states: all made in the first frame.
    state.counters["programs"] = static_cast<double>(gl_live_device()->program_count());
    fx_cleanup_all();
    gfx_release();
}
// Wall-clock time: the driver's threads draw while this one waits for the picture.
BENCHMARK(BM_FrameOnOpenGL)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

// Takes --size WxH off the command line; false when it is malformed.
bool take_size(int* argc, char** argv, DisplayMode* mode) {
    for (int i = 1; i < *argc; ++i) {
        if (std::strcmp(argv[i], "--size") != 0) continue;
        if (i + 1 >= *argc || std::sscanf(argv[i + 1], "%dx%d", &mode->target_width, &mode->target_height) != 2 ||
            mode->target_width < 640 || mode->target_height < 480) {
            return false;
        }
        for (int j = i; j + 2 <= *argc; ++j) argv[j] = argv[j + 2];
        *argc -= 2;
        return true;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    DisplayMode mode;
    if (!take_size(&argc, argv, &mode)) {
        std::fprintf(stderr, "usage: frame_bench [--size WxH] [benchmark options]\n");
        return 2;
    }
    display_mode_set(mode);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
