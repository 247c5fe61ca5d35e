// Our own share of a frame: the four effects against a device that only
// records the calls, so no drawing is counted.
#include <benchmark/benchmark.h>

#include "gfx/device.h"
#include "host/fx_lists.h"
#include "host/host.h"
#include "platform/fake/recording.h"
#include "platform/stepped_counter.h"
#include "services/clock.h"

namespace {
void BM_FrameOwnCode(benchmark::State& state) {
    recording_reset();
    if (gfx_init_device(reinterpret_cast<HWND>(0x1000)) != 0 || fx_init_all() != 0) {
        state.SkipWithError("no recording device");
        return;
    }
    clock_start();
    frame_dt = 1.0f / 60;
    for (auto _ : state) {
        recording_reset();  // keep the call log from growing
        stepped_counter_advance(16666667);
        host_frame();
    }
    fx_cleanup_all();
    gfx_release();
}
BENCHMARK(BM_FrameOwnCode)->Iterations(300)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
