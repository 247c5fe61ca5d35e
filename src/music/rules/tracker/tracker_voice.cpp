// Voice control's parts as FastTracker 2 had them: whole-frame ticks, the
// square-root pan law, its panning envelope, and its 16-bit output period.
#include <cmath>
#include <cstdlib>

#include "music/rules/tracker/tracker_rules.h"

namespace {
// FastTracker 2's 16-bit output period; 0 plays nothing.
int32_t output_period(const Module* m, const Channel* c) {
    // The linear table plays its offsets the other way round (voice.cpp
    // adds the exact rules' offset to the table's argument).
    const int32_t period = (m->flags & kSongLinearFrequencyTable) ? c->period - c->period_offset : c->period + c->period_offset;
    return static_cast<uint16_t>(period);
}

// A period of 0 keeps the voice's pitch; a new global volume reaches every
// voice at the start of the tick after it was set.
void check_updates(Channel* c, const Module* m) {
    if (output_period(m, c) == 0) c->update_flags &= ~kUpdatePitch;
    if (m->global_volume_changed) c->update_flags |= kUpdateVolume;
}

int32_t global_volume(const Module* m) { return m->tick_global_volume; }

// Each side's gain is the volume times the square root of its share of
// the panning, on 256 steps: centre is about 0.707 on both sides, and full
// right leaves 1/16 on the left.
void gains(Voice* v) {
    const double left = std::sqrt((256 - v->panning) / 256.0);
    const double right = std::sqrt(v->panning / 256.0);
    v->gain_left = static_cast<int32_t>(std::lround(v->volume * left));
    v->gain_right = static_cast<int32_t>(std::lround(v->volume * right));
}

int32_t panning(int32_t base, int32_t envelope) {
    const int32_t room = 128 - std::abs(base - 128);
    const int32_t p = base + (envelope - 32) * room / 32;
    return p < 0 ? 0 : (p > 255 ? 255 : p);
}

int64_t frequency(const Module* m, const Channel* c) {
    const int32_t period = output_period(m, c);
    if (m->flags & kSongLinearFrequencyTable) return voice_linear_frequency(m, period, 0);
    constexpr int64_t kAmigaClock = int64_t{8363} * 1712;
    return kAmigaClock / period;
}
}  // namespace

const VoiceRules kTrackerVoice{check_updates, global_volume, gains, panning, frequency};

int32_t tracker_frames_per_tick(uint32_t rate, int32_t bpm) {
    // 2.5 * rate / bpm, truncated at each step as FastTracker 2 works it out.
    const auto frames = static_cast<int32_t>((2 * rate + rate / 2) / static_cast<uint32_t>(bpm));
    return frames > 0 ? frames : 1;
}
