// consumer SONG.xm: renders one pass through the installed library and
// prints the frames and the peak, from C++.
#include <quillfen/xm.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
    // Exit code 2 marks a wrong argument count, apart from 1 for a failed load or a silent render.
    if (argc != 2) return 2;
    char why[256];
    // The unique_ptr uses qfxm_free as its deleter, so the player is freed on every return; on
    // failure qfxm_load_file returns null and writes its reason into why.
    std::unique_ptr<qfxm_player, void (*)(qfxm_player*)> player(qfxm_load_file(argv[1], 48000, why, sizeof why),
                                                                qfxm_free);
    if (!player) {
        std::fprintf(stderr, "consumer: %s\n", why);
        return 1;
    }
    // One pass, so the render loop ends when the song does rather than looping forever.
    qfxm_set_passes(player.get(), 1);
    // Room for 1000 interleaved stereo frames, two floats per frame.
    std::vector<float> buffer(2 * 1000);
    size_t frames = 0, got = 0;
    float peak = 0;
    while ((got = qfxm_render_f32(player.get(), buffer.data(), 1000)) > 0) {
        frames += got;
        for (size_t i = 0; i < 2 * got; ++i) peak = std::max(peak, std::abs(buffer[i]));
    }
    qfxm_info info;
    qfxm_get_info(player.get(), &info);
    std::printf("frames %zu peak %.3f seconds %.3f version %s\n", frames, peak, info.seconds, qfxm_version());
    // Success needs at least one frame and a peak above 0.01, so a load that renders only silence
    // fails.
    return frames > 0 && peak > 0.01f ? 0 : 1;
}
