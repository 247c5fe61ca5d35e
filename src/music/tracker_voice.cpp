// Voice control's parts as FastTracker 2 had them: whole-frame ticks, the
// square-root pan law, its panning envelope, and its 16-bit output period.
#include <cmath>
#include <cstdlib>

#include "music/tracker_rules.h"

int32_t tracker_frames_per_tick(uint32_t rate, int32_t bpm) {
    // 2.5 * rate / bpm, truncated at each step as FastTracker 2 works it out.
    const auto frames = static_cast<int32_t>((2 * rate + rate / 2) / static_cast<uint32_t>(bpm));
    return frames > 0 ? frames : 1;
}

// Each side's gain is the volume times the square root of its share of
// the panning, on 256 steps: centre is about 0.707 on both sides, and full
// right leaves 1/16 on the left.
void tracker_voice_gains(Voice* v) {
    const double left = std::sqrt((256 - v->panning) / 256.0);
    const double right = std::sqrt(v->panning / 256.0);
    v->gain_left = static_cast<int32_t>(std::lround(v->volume * left));
    v->gain_right = static_cast<int32_t>(std::lround(v->volume * right));
}

int32_t tracker_voice_panning(int32_t panning, int32_t envelope) {
    const int32_t room = 128 - std::abs(panning - 128);
    const int32_t p = panning + (envelope - 32) * room / 32;
    return p < 0 ? 0 : (p > 255 ? 255 : p);
}

int32_t tracker_output_period(const Module* m, const Channel* c) {
    // The linear table plays its offsets the other way round (see voice_update).
    const int32_t period = (m->flags & kSongLinearFrequencyTable) ? c->period - c->period_offset : c->period + c->period_offset;
    return static_cast<uint16_t>(period);
}

int64_t tracker_amiga_frequency(int32_t period) {
    constexpr int64_t kAmigaClock = int64_t{8363} * 1712;
    return kAmigaClock / period;
}
