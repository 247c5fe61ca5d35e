// Voice control's parts as the Amiga had them: four hard-panned channels
// at one volume scale, and a PAL Paula clock.
#include <cmath>

#include "music/rules/protracker/protracker_rules.h"

namespace {
// The PAL Amiga's clock: Paula steps a sample every period cycles of half
// of it.
constexpr double kPalClock = 7093789.2;

void check_updates(Channel*, const Module*) {}

// No global volume on the Amiga.
int32_t global_volume(const Module*) { return 64; }

// Linear between the sides: channels at 0 or 255 play on one side only.
void gains(Voice* v) {
    v->gain_left = v->volume * (255 - v->panning) / 255;
    v->gain_right = v->volume * v->panning / 255;
}

int32_t panning(int32_t base, int32_t) { return base; }

int64_t frequency(const Module*, const Channel* c) {
    const int32_t period = c->period + c->period_offset;
    if (period <= 0) return 100;
    return static_cast<int64_t>(std::llround(kPalClock / (2.0 * period)));
}
}  // namespace

const VoiceRules kProtrackerVoice{check_updates, global_volume, gains, panning, frequency};

int32_t protracker_frames_per_tick(uint32_t rate, int32_t bpm) {
    // The CIA timer ticks at 2.5 / bpm seconds.
    const auto frames = static_cast<int32_t>(std::llround(2.5 * rate / bpm));
    return frames > 0 ? frames : 1;
}
