// Fuzz target: the library's C API as a program might drive it: a song from
// the fuzzer's description, then any sequence of renders of any size,
// seeks, pass limits, mutes, queries, reloads and frees.
#include <vector>

#include "fuzz_song.h"
#include "quillfen/xm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const unsigned rate = in.chance(128) ? 8000 : static_cast<unsigned>(in.range(900, 50000));
    const std::vector<uint8_t> image = xmw::write(fuzz_song(in));
    qfxm_player* player = qfxm_load(image.data(), image.size(), rate, nullptr, 0);
    std::vector<int16_t> pcm(2 * 5000);
    std::vector<float> floats(2 * 5000);
    for (int step = 0; step < 64 && in.left() > 0; ++step) {
        switch (in.range(0, 9)) {
            case 0: qfxm_render_s16(player, pcm.data(), static_cast<size_t>(in.range(0, 5000))); break;
            case 1: qfxm_render_f32(player, floats.data(), static_cast<size_t>(in.range(0, 5000))); break;
            case 2: qfxm_seek_order(player, in.range(-2, 20)); break;
            case 3: qfxm_set_passes(player, in.range(-2, 3)); break;
            case 4: qfxm_mute_channel(player, in.range(-2, 40), in.range(0, 1)); break;
            case 5: {
                qfxm_position position;
                qfxm_get_position(player, &position);
                qfxm_info info;
                qfxm_get_info(player, &info);
                break;
            }
            case 6:
                qfxm_instrument_name(player, in.range(-1, 6));
                qfxm_sample_name(player, in.range(-1, 6), in.range(-1, 17));
                break;
            case 7:
                qfxm_free(player);
                player = qfxm_load(image.data(), image.size(), rate, nullptr, 0);
                break;
            case 8: qfxm_float_to_s16(floats.data(), pcm.data(), static_cast<size_t>(in.range(0, 10000))); break;
            default: qfxm_render_s16(player, pcm.data(), 1); break;
        }
    }
    qfxm_free(player);
    return 0;
}
