// Voice control's parts as FastTracker 2 had them: whole-frame ticks, the
// square-root pan law's table, its panning envelope, the global volume of
// the moment, and its 16-bit output period with the linear table's
// conversion as it worked out beyond its range.
#include <array>
#include <cmath>
#include <cstdlib>

#include "music/rules/tracker/tracker_rules.h"

namespace {
// FastTracker 2's 16-bit output period; 0 plays nothing.
uint16_t output_period(const Module* m, const Channel* c) {
    // The linear table plays its offsets the other way round (voice.cpp
    // adds the exact rules' offset to the table's argument).
    const int32_t period = (m->flags & kSongLinearFrequencyTable) ? c->period - c->period_offset : c->period + c->period_offset;
    return static_cast<uint16_t>(period);
}

// A period of 0 keeps the voice's pitch.
void check_updates(Channel* c, const Module* m) {
    if (output_period(m, c) == 0) c->update_flags &= ~kUpdatePitch;
}

int32_t global_volume(const Module* m) { return m->turn_global_volume; }

// The square-root pan law's table, round(65536 * sqrt(n / 256)) for n = 0
// to 256: a side's gain is the volume times the entry for its share of the
// panning (0 to 255). Only panning 0 silences a side; 255 leaves the left 1/16.
const std::array<int32_t, 257>& pan_law() {
    static const std::array<int32_t, 257> table = [] {
        std::array<int32_t, 257> t{};
        for (int n = 0; n <= 256; ++n) t[n] = static_cast<int32_t>(std::lround(65536.0 * std::sqrt(n / 256.0)));
        return t;
    }();
    return table;
}

void gains(Voice* v) {
    const auto& law = pan_law();
    const int32_t pan = v->panning < 0 ? 0 : (v->panning > 255 ? 255 : v->panning);
    v->gain_left = static_cast<int32_t>((static_cast<int64_t>(v->volume) * law[256 - pan] + 32768) >> 16);
    v->gain_right = static_cast<int32_t>((static_cast<int64_t>(v->volume) * law[pan] + 32768) >> 16);
}

int32_t panning(int32_t base, int32_t envelope) {
    const int32_t room = 128 - std::abs(base - 128);
    const int32_t p = base + (envelope - 32) * room / 32;
    return p < 0 ? 0 : (p > 255 ? 255 : p);
}

// The linear table turns the period upside down within 16 bits and looks
// up an octave's step, shifted by the octave: past period 9216 the
// inverted period wraps, the shift goes negative and the processor keeps
// its low five bits, so pitches fall to a standstill or leap far up.
int64_t linear_frequency(const Module* m, uint16_t period) {
    constexpr int32_t kTop = 9216;  // 12 octaves of 768: the period of the lowest step shifted by 14
    if (period <= kTop) return voice_linear_frequency(m, period, 0);
    const uint32_t inverted = static_cast<uint16_t>(kTop - period);
    const uint32_t octave = inverted / 768, step = inverted % 768;
    const uint32_t shift = (14 - octave) & 31;
    const auto lookup = static_cast<uint64_t>(8363.0 * 256.0 * std::exp2(step / 768.0));
    return static_cast<int64_t>(lookup >> shift);
}

int64_t frequency(const Module* m, const Channel* c) {
    const uint16_t period = output_period(m, c);
    if (m->flags & kSongLinearFrequencyTable) return linear_frequency(m, period);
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
