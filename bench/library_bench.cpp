// libquillfen-xm through its C API: one player's render speed (to set
// beside mixer_bench's render figure) and many players at once on every
// core, with their total throughput.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bench_songs.h"
#include "quillfen/xm.h"

namespace {
constexpr size_t kChunkFrames = 4096;

const std::vector<uint8_t>& song_image() {
    static const std::vector<uint8_t> image = xmw::write(bench_song_32_channels());
    return image;
}

// Renders one pass; returns the frames.
size_t render_pass(qfxm_player* player, std::vector<int16_t>* buffer) {
    qfxm_set_passes(player, 1);
    size_t frames = 0, got = 0;
    while ((got = qfxm_render_s16(player, buffer->data(), kChunkFrames)) > 0) frames += got;
    return frames;
}

void BM_LibraryRenderSong32Channels(benchmark::State& state) {
    const std::vector<uint8_t>& image = song_image();
    std::vector<int16_t> buffer(2 * kChunkFrames);
    double rendered = 0, wall = 0, fastest = 1e30;
    for (auto _ : state) {
        state.PauseTiming();
        qfxm_player* player = qfxm_load(image.data(), image.size(), 44100, nullptr, 0);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const size_t frames = render_pass(player, &buffer);
        const double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        qfxm_free(player);
        state.ResumeTiming();
        rendered += static_cast<double>(frames) / 44100;
        wall += pass;
        fastest = std::min(fastest, pass);
    }
    state.counters["x_real_time"] = rendered / wall;
    state.counters["x_real_time_best"] = rendered / static_cast<double>(state.iterations()) / fastest;
    state.SetLabel(qfxm_mixer_path());
}

// 32 players, each a pass of the song, shared out over the threads.
void BM_ManyPlayers(benchmark::State& state) {
    constexpr int kPlayers = 32;
    const auto threads = static_cast<int>(state.range(0));
    const std::vector<uint8_t>& image = song_image();
    double rendered = 0, wall = 0;
    for (auto _ : state) {
        std::vector<qfxm_player*> players;
        for (int i = 0; i < kPlayers; ++i) players.push_back(qfxm_load(image.data(), image.size(), 44100, nullptr, 0));
        std::atomic<int> next{0};
        std::atomic<size_t> frames{0};
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
                std::vector<int16_t> buffer(2 * kChunkFrames);
                for (int i; (i = next++) < kPlayers;) frames += render_pass(players[static_cast<size_t>(i)], &buffer);
            });
        }
        for (std::thread& t : pool) t.join();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rendered += static_cast<double>(frames.load()) / 44100;
        for (qfxm_player* p : players) qfxm_free(p);
    }
    state.counters["players"] = kPlayers;
    state.counters["x_real_time_total"] = rendered / wall;
    state.SetLabel(qfxm_mixer_path());
}

// Seeks spread over the song in a shuffled order on a fresh player: the
// first one simulates up to its time and keeps snapshots on the way, the
// others start from the nearest snapshot. ms_per_seek is the mean over all
// of them; first_seek_ms and later_seek_ms tell them apart.
void BM_SeekAcrossSong(benchmark::State& state) {
    constexpr int kSeeks = 60;
    static const std::vector<uint8_t> large = xmw::write(bench_song_large());
    const std::vector<uint8_t>& image = state.range(0) ? large : song_image();
    double total = 0, first = 0, later = 0;
    for (auto _ : state) {
        state.PauseTiming();
        qfxm_player* player = qfxm_load(image.data(), image.size(), 44100, nullptr, 0);
        qfxm_info info;
        qfxm_get_info(player, &info);
        state.ResumeTiming();
        for (int i = 0; i < kSeeks; ++i) {
            // 37 is prime to 60: every sixtieth of the song once, out of order.
            const double at = info.seconds * ((i * 37) % kSeeks) / kSeeks;
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(qfxm_seek_seconds(player, at));
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            total += ms;
            (i == 0 ? first : later) += ms;
        }
        state.PauseTiming();
        qfxm_free(player);
        state.ResumeTiming();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["ms_per_seek"] = total / (runs * kSeeks);
    state.counters["first_seek_ms"] = first / runs;
    state.counters["later_seek_ms"] = later / (runs * (kSeeks - 1));
    state.counters["song_kib"] = static_cast<double>(image.size()) / 1024;
    state.SetLabel(qfxm_mixer_path());
}
BENCHMARK(BM_SeekAcrossSong)->ArgName("large")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// One qfxm_get_channels on the 32-channel song half a minute in, every
// voice busy: what a view pays per redraw for notes and levels.
void BM_GetChannels(benchmark::State& state) {
    const std::vector<uint8_t>& image = song_image();
    qfxm_player* player = qfxm_load(image.data(), image.size(), 44100, nullptr, 0);
    qfxm_seek_seconds(player, 30);
    qfxm_channel channels[32];
    qfxm_get_channels(player, channels, 32, sizeof channels[0]);  // the samples' peaks, found once
    for (auto _ : state) benchmark::DoNotOptimize(qfxm_get_channels(player, channels, 32, sizeof channels[0]));
    qfxm_free(player);
}
BENCHMARK(BM_GetChannels)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_LibraryRenderSong32Channels)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ManyPlayers)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
