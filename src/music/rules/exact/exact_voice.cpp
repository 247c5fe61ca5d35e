// Voice control's parts by the exact rules: linear panning, the player's
// own Amiga clock, and ticks rounded to the nearest frame.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "music/rules/exact/exact_rules.h"

namespace {
void check_updates(Channel* c, const Module*) {
    if (static_cast<int64_t>(c->period) + c->period_offset == 0) c->update_flags &= ~kUpdatePitch;
}

int32_t global_volume(const Module* m) { return m->global_volume; }

void gains(Voice* v) {
    v->gain_left = (255 - v->panning) * v->volume / 255;
    v->gain_right = v->panning * v->volume / 255;
}

int32_t panning(int32_t base, int32_t envelope) {
    const int32_t depth = (128 - std::abs(base - 128)) / 32;
    int32_t p = base + depth * (envelope - 32);
    if (p < 0) p = 0;
    if (p > 255) p = 255;
    return p;
}

// Never below 100 Hz.
int64_t frequency(const Module* m, const Channel* c) {
    int64_t f = 0;
    if (m->flags & kSongLinearFrequencyTable) {
        f = voice_linear_frequency(m, c->period, c->period_offset);
    } else {
        // 14317056, not 8363 * 1712, as the player has always used.
        f = 14317056 / (static_cast<int64_t>(c->period) + c->period_offset);
    }
    return f < 100 ? 100 : f;
}
}  // namespace

const VoiceRules kExactVoice{check_updates, global_volume, gains, panning, frequency};

int32_t exact_frames_per_tick(uint32_t rate, int32_t bpm) {
    const double frames = 1000.0 / (bpm * static_cast<double>(0.4f)) * rate * static_cast<double>(0.001f);
    // A tick shorter than a frame would never let the mix advance.
    return std::max<int32_t>(1, static_cast<int32_t>(std::lround(frames)));
}
