#include "music/mix_span.h"

namespace {
// Interpolated sample at a 32.32 position: the fraction taken to 31 bits.
inline double interpolate(const int16_t* data, int64_t position) {
    const auto whole = static_cast<int32_t>(position >> 32);
    const auto fraction = static_cast<uint32_t>(position);
    const double t = static_cast<double>(fraction >> 1) * (1.0 / 2147483648.0);
    const double s0 = data[whole];
    const double s1 = data[whole + 1];
    return s0 + t * (s1 - s0);
}

inline void add_frame(const MixSpan& span, int32_t i, double a, double left, double right) {
    span.out_left[i] = static_cast<float>(span.out_left[i] + a * left);
    span.out_right[i] = static_cast<float>(span.out_right[i] + a * right);
}
}  // namespace

int64_t mix_span_settled_portable(const MixSpan& span) {
    int64_t position = span.position;
    int32_t i = 0;
    for (; i + 1 < span.frames; i += 2) {
        add_frame(span, i, interpolate(span.data, position), span.left, span.right);
        add_frame(span, i + 1, interpolate(span.data, position + span.step), span.left, span.right);
        position += 2 * span.step;
    }
    if (i < span.frames) {
        add_frame(span, i, interpolate(span.data, position), span.left, span.right);
        position += span.step;
    }
    return position;
}

int64_t mix_span_ramp_sequential(MixSpan& span) {
    int64_t position = span.position;
    double left = span.left, right = span.right;
    for (int32_t i = 0; i < span.frames; ++i) {
        add_frame(span, i, interpolate(span.data, position), left, right);
        left += span.delta_left;
        right += span.delta_right;
        position += span.step;
    }
    span.left = left;
    span.right = right;
    return position;
}
