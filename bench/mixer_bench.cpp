// Mixer throughput in voice-frames per second, and whole-song render speed
// as a multiple of real time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench_songs.h"
#include "quillfen/xm.h"
#include "music/loader.h"
#include "music/memory_file.h"
#include "music/mixer.h"
#include "music/block_fill.h"
#include "music/offline_render.h"
#include "music/play_state.h"
#include "music/song_length.h"
#include "music/voice.h"
#include "platform/heap.h"

namespace {
constexpr int kVoices = 32;
// This is the number of frames per mixer_mix call, and it sets the size of area in run_mix.
constexpr int kFrames = 884;

// Owns a 16-bit sample buffer with 8 spare slots after length, which the destructor frees. It must
// outlive every voice that points at it.
struct BenchSample {
    Sample sample{};
    BenchSample(uint8_t mode, uint32_t length) {
        sample.length = length;
        sample.data = static_cast<int16_t*>(mem_alloc_array(length + 8, 2));
        // Fills the buffer with the same pseudo-random values on every run, made by multiplying
        // the index and keeping the high bits.
        for (uint32_t i = 0; i < length; ++i) sample.data[i] = static_cast<int16_t>((i * 2654435761u) >> 18);
        sample.loop_mode = mode;
        sample.loop_start = 100;
        // The loop runs from 100 to the end, so length must be above 100; run_mix uses 20000.
        sample.loop_length = length - 100;
        // The slot after the last sample holds the value playback reaches next: data[100] where a
        // forward loop wraps, and data[length - 1] where a ping-pong loop turns.
        sample.data[length] = sample.data[mode == kLoopPingPong ? length - 1 : 100];
    }
    ~BenchSample() { mem_free(sample.data); }
};

void setup_voices(PlayState* play, Sample* sample, double step, bool ramping) {
    voice_table_reset(play->voices);
    for (int i = 0; i < kVoices; ++i) {
        Voice& v = play->voices[i];
        v.sample = sample;
        // The step is 32.32 fixed point, so 0.75 becomes 0.75 × 2^32 = 3221225472. Adding 0.01 per
        // voice gives every voice a different pitch, up to 1.06 for voice 31.
        v.step = static_cast<uint64_t>((step + 0.01 * i) * 4294967296.0);
        v.direction = kVoiceForward;
        // The integer position 100 + 37i sits in the upper 32 bits, running from 100 up to 1247
        // for voice 31, all inside the loop.
        v.position = static_cast<uint64_t>(100 + 37 * i) << 32;
        v.gain_left = v.ramp_target_left = 20 + i;
        v.gain_right = v.ramp_target_right = 60 - i;
        // When settled, the level already equals gain × 256, so no ramp runs. When ramping, the
        // level starts at 0 and has to climb to the gain.
        v.level_left = ramping ? 0 : v.gain_left * 256;
        v.level_right = ramping ? 0 : v.gain_right * 256;
    }
}

void run_mix(benchmark::State& state, uint8_t mode, double step, bool ramping) {
    BenchSample sample(mode, 20000);
    auto play = std::make_unique<PlayState>();
    setup_voices(play.get(), &sample.sample, step, ramping);
    std::vector<float> area(2 * kFrames);
    for (auto _ : state) {
        if (ramping) {
            // Every voice changes its gains each block, so ramps never settle.
            for (int i = 0; i < kVoices; ++i) play->voices[i].gain_left ^= 1;
        }
        mixer_mix(play.get(), area.data(), kFrames);
        benchmark::DoNotOptimize(area.data());
    }
    // Items are voice-frames, so items per second reads as voice-frames mixed per second; each
    // iteration counts 32 × 884 = 28288.
    state.SetItemsProcessed(state.iterations() * kVoices * kFrames);
}

void BM_MixSettledForward(benchmark::State& state) { run_mix(state, kLoopForward, 0.75, false); }
// A step of 1.9 passes over almost two source samples per output frame.
void BM_MixSettledForwardStepAboveOne(benchmark::State& state) { run_mix(state, kLoopForward, 1.9, false); }
void BM_MixSettledPingPong(benchmark::State& state) { run_mix(state, kLoopPingPong, 1.1, false); }
void BM_MixRamping(benchmark::State& state) { run_mix(state, kLoopForward, 0.75, true); }
BENCHMARK(BM_MixSettledForward);
BENCHMARK(BM_MixSettledForwardStepAboveOne);
BENCHMARK(BM_MixSettledPingPong);
BENCHMARK(BM_MixRamping);

// The open callback receives only a void*, so the image is reached through this pointer. It must
// be set before music_load, and open_bench_image ignores its argument.
const std::vector<uint8_t>* bench_image = nullptr;
void* open_bench_image(void*) {
    return memfile_open_image(bench_image->data(), static_cast<int32_t>(bench_image->size()));
}

// The whole render path: replay, mixing, conversion, in either profile. The
// mean speed is x_real_time; the fastest pass, x_real_time_best, shows the
// code's speed on a machine whose other tenants come and go.
void BM_RenderSong32Channels(benchmark::State& state) {
    // ArgsProduct runs every combination: three instruction sets by two profiles gives six runs.
    const auto isa = static_cast<MixerIsa>(state.range(0));
    const auto profile = static_cast<PlayProfile>(state.range(1));
    if (!mixer_use_isa(isa)) {
        state.SkipWithError("this processor lacks the instruction set");
        return;
    }
    // The static image is built once and shared by all six runs.
    static const std::vector<uint8_t> image = xmw::write(bench_song_32_channels());
    bench_image = &image;
    // The callbacks must be in place before music_load, which opens the song through them, passing
    // no file name.
    music_set_file_callbacks(open_bench_image, memfile_close, memfile_read, memfile_seek, memfile_tell);
    Module* module = music_load(nullptr, nullptr, profile);
    music_set_rate(module, 44100);
    // The length is measured once, outside the timed loop.
    const int64_t frames = music_measure_length(module, 600).frames;
    const double song_seconds = static_cast<double>(frames) / 44100;
    double rendered_seconds = 0, wall_seconds = 0, fastest = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        music_render_start(module, 44100);
        const int32_t block_frames = module->play->geometry.block_frames;
        // Renders whole blocks until the measured length is reached, so the last block may run
        // past it by up to block_frames - 1 frames.
        for (int64_t done = 0; done < frames; done += block_frames) benchmark::DoNotOptimize(music_render_block(module));
        music_render_stop(module);
        const double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        wall_seconds += pass;
        fastest = std::min(fastest, pass);
        rendered_seconds += song_seconds;
    }
    state.counters["song_seconds"] = song_seconds;
    state.counters["x_real_time"] = rendered_seconds / wall_seconds;
    state.counters["x_real_time_best"] = song_seconds / fastest;
    music_free(module);
    // Restores the best instruction set so that later benchmarks do not inherit the one forced
    // here.
    mixer_use_isa(mixer_best_isa());
}
BENCHMARK(BM_RenderSong32Channels)
    ->ArgNames({"isa", "tracker"})
    ->ArgsProduct({{static_cast<int>(MixerIsa::avx512), static_cast<int>(MixerIsa::avx2),
                    static_cast<int>(MixerIsa::portable)},
                   {static_cast<int>(PlayProfile::exact), static_cast<int>(PlayProfile::tracker)}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
// The same song through the library, a 20 ms block at a time as a player
// pulls it; with levels:1 the channels (levels and all) are asked for every
// 1/30 s of sound, as a view redrawing 30 times a second asks while the
// song plays in real time, and with levels:2 after every block. Levels
// come from the voices when asked, so rendering itself does no work for
// them.
void BM_RenderSong32ChannelsLevels(benchmark::State& state) {
    const auto levels = state.range(0);
    static const std::vector<uint8_t> image = xmw::write(bench_song_32_channels());
    // At 44100 Hz, 882 frames is 20 ms.
    constexpr size_t kBlock = 882;
    std::vector<float> buffer(2 * kBlock);
    qfxm_channel channels[32];
    double rendered = 0, wall = 0, fastest = 1e30;
    for (auto _ : state) {
        qfxm_player* player = qfxm_load(image.data(), image.size(), 44100, nullptr, 0);
        // With one pass, qfxm_render_f32 eventually returns 0 and the loop ends.
        qfxm_set_passes(player, 1);
        const auto start = std::chrono::steady_clock::now();
        size_t frames = 0, got = 0, asked_at = 0;
        while ((got = qfxm_render_f32(player, buffer.data(), kBlock)) > 0) {
            frames += got;
            // With levels:1, channels are fetched once at least 1470 frames (44100 / 30) have
            // passed since the last fetch. With 882-frame blocks that means after 1764 frames but
            // not after 882, so every second block.
            if (levels == 0 || (levels == 1 && frames - asked_at < 44100 / 30)) continue;
            asked_at = frames;
            benchmark::DoNotOptimize(qfxm_get_channels(player, channels, 32, sizeof channels[0]));
        }
        const double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Loading and freeing fall outside start..pass, so only rendering and channel queries are
        // timed.
        qfxm_free(player);
        wall += pass;
        fastest = std::min(fastest, pass);
        rendered += static_cast<double>(frames) / 44100;
    }
    state.counters["x_real_time"] = rendered / wall;
    // The best figure divides the mean rendered length per iteration by the fastest pass.
    state.counters["x_real_time_best"] = rendered / static_cast<double>(state.iterations()) / fastest;
    state.SetLabel(qfxm_mixer_path());
}
BENCHMARK(BM_RenderSong32ChannelsLevels)->ArgName("levels")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}  // namespace

BENCHMARK_MAIN();
