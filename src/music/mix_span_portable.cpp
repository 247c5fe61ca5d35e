#include "music/mix_span.h"

namespace {
constexpr double kPointScale = 0x1p31;  // the fraction's 31 bits
constexpr double kPointUnit = 0x1p-31;

// The interpolated sample at a 32.32 position, the fraction taken to 31
// bits, times 2^31. s0 + t * (s1 - s0) never rounds (t has 31 bits below
// the point, s1 - s0 at most 17 bits, the whole fits 49), so in whole
// numbers it is s0 * 2^31 + f * (s1 - s0): one conversion instead of three.
inline double interpolate_scaled(const int16_t* data, int64_t position) {
    const auto whole = static_cast<int32_t>(position >> 32);
    const int64_t fraction = static_cast<uint32_t>(position) >> 1;
    const int64_t s0 = data[whole];
    const int64_t s1 = data[whole + 1];
    return static_cast<double>(s0 * (int64_t{1} << 31) + fraction * (s1 - s0));
}

// The factors carry the 2^-31 back. A power of two moves through a product
// and its rounding unchanged, so each product is the very double the plain
// interpolated sample times the plain factor rounds to.
inline void add_frame(const MixSpan& span, int32_t i, double scaled, double left, double right) {
    span.out_left[i] = static_cast<float>(span.out_left[i] + scaled * left);
    span.out_right[i] = static_cast<float>(span.out_right[i] + scaled * right);
}
}  // namespace

int64_t mix_span_settled_portable(const MixSpan& span) {
    const double left = span.left * kPointUnit, right = span.right * kPointUnit;
    int64_t position = span.position;
    int32_t i = 0;
    for (; i + 1 < span.frames; i += 2) {
        add_frame(span, i, interpolate_scaled(span.data, position), left, right);
        add_frame(span, i + 1, interpolate_scaled(span.data, position + span.step), left, right);
        position += 2 * span.step;
    }
    if (i < span.frames) {
        add_frame(span, i, interpolate_scaled(span.data, position), left, right);
        position += span.step;
    }
    return position;
}

// The running sums scaled by 2^-31 are the plain running sums scaled, sum
// for sum, for the same reason.
int64_t mix_span_ramp_sequential(MixSpan& span) {
    int64_t position = span.position;
    double left = span.left * kPointUnit, right = span.right * kPointUnit;
    const double delta_left = span.delta_left * kPointUnit, delta_right = span.delta_right * kPointUnit;
    for (int32_t i = 0; i < span.frames; ++i) {
        add_frame(span, i, interpolate_scaled(span.data, position), left, right);
        left += delta_left;
        right += delta_right;
        position += span.step;
    }
    span.left = left * kPointScale;
    span.right = right * kPointScale;
    return position;
}
