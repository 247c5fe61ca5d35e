// The 32-channel benchmark song rendered through the library's C API: its
// speed as a multiple of real time (the mean and the fastest pass, as
// library_bench reports natively) and a hash of the samples. Built natively
// and for WebAssembly (run under Node), so the mixer's speed in WebAssembly
// can be set beside the native one and the samples of every build compared:
//     ./build/song_render_bench [PASSES]
//     node build-web/song_render_bench.js [PASSES]
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_songs.h"
#include "quillfen/xm.h"

namespace {
constexpr size_t kChunkFrames = 4096;

// FNV-1a over the samples' bytes, little-endian.
uint64_t hash_samples(uint64_t hash, const int16_t* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const auto value = static_cast<uint16_t>(samples[i]);
        for (int byte = 0; byte < 2; ++byte) {
            hash ^= (value >> (8 * byte)) & 0xFF;
            hash *= 0x100000001B3ull;
        }
    }
    return hash;
}
}  // namespace

int main(int argc, char** argv) {
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::vector<uint8_t> image = xmw::write(bench_song_32_channels());
    std::vector<int16_t> buffer(2 * kChunkFrames);
    double rendered = 0, wall = 0, fastest = 1e30;
    uint64_t hash = 0xCBF29CE484222325ull;
    for (int pass = 0; pass < passes; ++pass) {
        qfxm_player* player = qfxm_load(image.data(), image.size(), 44100, nullptr, 0);
        qfxm_set_passes(player, 1);
        size_t frames = 0, got = 0;
        double seconds = 0;
        auto start = std::chrono::steady_clock::now();
        while ((got = qfxm_render_s16(player, buffer.data(), kChunkFrames)) > 0) {
            frames += got;
            // The hash is taken outside the timing, from the first pass.
            if (pass == 0) {
                seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                hash = hash_samples(hash, buffer.data(), 2 * got);
                start = std::chrono::steady_clock::now();
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        qfxm_free(player);
        rendered += static_cast<double>(frames) / 44100;
        wall += seconds;
        fastest = std::min(fastest, seconds);
    }
    std::printf("32 channels (%.1f s), %s path, %d passes: %.0fx real time (best pass %.0fx); samples %016" PRIx64
                "\n",
                rendered / passes, qfxm_mixer_path(), passes, rendered / wall, rendered / passes / fastest, hash);
    return 0;
}
