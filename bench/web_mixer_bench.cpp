// The mixer in WebAssembly: the 32-channel benchmark song rendered through
// the library's C API, as a multiple of real time, under Node:
//     node build-web/web_mixer_bench.js [PASSES]
// Prints the mean and the fastest pass, as library_bench does natively.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_songs.h"
#include "quillfen/xm.h"

int main(int argc, char** argv) {
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::vector<uint8_t> image = xmw::write(bench_song_32_channels());
    std::vector<int16_t> buffer(2 * 4096);
    double rendered = 0, wall = 0, fastest = 1e30;
    for (int pass = 0; pass < passes; ++pass) {
        qfxm_player* player = qfxm_load(image.data(), image.size(), 44100, nullptr, 0);
        qfxm_set_passes(player, 1);
        const auto start = std::chrono::steady_clock::now();
        size_t frames = 0, got = 0;
        while ((got = qfxm_render_s16(player, buffer.data(), 4096)) > 0) frames += got;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        qfxm_free(player);
        rendered += static_cast<double>(frames) / 44100;
        wall += seconds;
        fastest = std::min(fastest, seconds);
    }
    std::printf("web_mixer_bench: 32 channels, %s path, %d passes: %.0fx real time (best pass %.0fx)\n",
                qfxm_mixer_path(), passes, rendered / wall, rendered / passes / fastest);
    return 0;
}
