// Stereo separation: the mix is split into mid and side, and only the side
// is scaled, so 0 gives both channels exactly the same samples and 100
// leaves every sample as mixed.
#include "music/api/stereo_separation.h"

#include "music/api/player.h"
#include "music/mixer.h"
#include "quillfen/xm.h"

namespace {
constexpr int kWidest = 200;
}  // namespace

void player_apply_stereo_separation(qfxm_player* player) {
    if (player->stereo_separation == kStereoAsWritten || player->block_filled <= 0) return;
    const float width = static_cast<float>(player->stereo_separation) / 100.0f;
    float* area = player->area.data();
    for (int32_t i = 0; i < player->block_filled; ++i) {
        const float left = area[2 * i];
        const float right = area[2 * i + 1];
        const float mid = (left + right) * 0.5f;
        const float side = (left - right) * 0.5f * width;
        area[2 * i] = mid + side;
        area[2 * i + 1] = mid - side;
    }
    // The 16-bit samples were made from the mix before this: made again
    // the same way, so both render calls hand out one signal.
    mixer_to_pcm16(player->pcm.data(), area, player->block_filled);
}

extern "C" int qfxm_set_stereo_separation(qfxm_player* player, int percent) {
    if (!player || percent < 0 || percent > kWidest) return -1;
    player->stereo_separation = percent;
    return 0;
}
