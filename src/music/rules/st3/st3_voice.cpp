// Voice control's parts as Scream Tracker 3 had them: periods four times
// the Amiga's from the sample's C-4 speed, a linear pan law and the
// song's global volume at once.
#include <algorithm>

#include "music/rules/st3/st3_rules.h"

namespace {
constexpr int32_t kPeriods[12] = {1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 907};
// The output never plays a period below 64.
constexpr int32_t kLowestOutputPeriod = 64;
constexpr int64_t kClock = 14317056;

void check_updates(Channel* c, const Module*) {
    if (c->period == 0) c->update_flags &= ~kUpdatePitch;
}

int32_t global_volume(const Module* m) { return m->global_volume; }

void gains(Voice* v) {
    v->gain_left = v->volume * (255 - v->panning) / 255;
    v->gain_right = v->volume * v->panning / 255;
}

int32_t panning(int32_t base, int32_t) { return std::clamp(base, 0, 255); }

int64_t frequency(const Module*, const Channel* c) {
    const int32_t period = std::max(c->period + c->period_offset, kLowestOutputPeriod);
    return kClock / period;
}
}  // namespace

const VoiceRules kSt3Voice{check_updates, global_volume, gains, panning, frequency};

int32_t st3_note_period(int32_t note, uint32_t c4speed) {
    if (note < 0) note = 0;
    const int32_t octave = note / 12;
    const int64_t base = int64_t{8363} * 16 * (kPeriods[note % 12] >> octave);
    return static_cast<int32_t>(base / (c4speed ? c4speed : 8363));
}

int32_t st3_frames_per_tick(uint32_t rate, int32_t bpm) {
    const auto frames = static_cast<int32_t>((2 * rate + rate / 2) / static_cast<uint32_t>(bpm));
    return frames > 0 ? frames : 1;
}
