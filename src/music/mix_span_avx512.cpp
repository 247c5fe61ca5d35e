// GCC 12 flags the deliberately undefined inputs inside its own AVX-512
// headers.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include "music/mix_span.h"

// Eight frames per iteration. Instead of one load per frame, each iteration
// loads the 32 sample frames its positions can touch and picks each frame's
// pair out of that window with a word permute. The arithmetic is the
// portable kernel's, lane by lane and without a single rounding more.
#define QF_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))
#define QF_INLINE inline __attribute__((always_inline))

namespace {
constexpr int kLanes = 8;
constexpr int kWindowFrames = 32;
constexpr uint64_t kWholeMask = ~uint64_t{0xFFFFFFFF};

// Frames between the lowest and the highest whole position of lanes lanes
// apart, at most.
int64_t whole_spread(int64_t step, int lanes) {
    const auto magnitude = static_cast<uint64_t>(step < 0 ? -step : step);
    return static_cast<int64_t>((magnitude * static_cast<uint64_t>(lanes - 1) + 0xFFFFFFFFu) >> 32);
}

// Window words that lanes positions can need: the spread and the frame
// after the highest. Reads go at most one frame past the highest frame the
// arithmetic uses, which the sample's tail and the heap's guard cover.
__mmask32 window_mask(int64_t step, int lanes) {
    const int64_t words = whole_spread(step, lanes) + 2;
    return words >= kWindowFrames ? ~__mmask32{0} : static_cast<__mmask32>((uint32_t{1} << words) - 1);
}

struct Factors {
    __m512d low, high;  // left, right for frames 0-3 and 4-7
};

// A lane's sample goes into the top word of its 64-bit lane, where the
// conversion gives s * 2^48 exactly; the factors carry the 2^-48 back, so
// each product is the one the portable arithmetic rounds.
constexpr double kSampleUnit = 0x1p-48;

QF_AVX512 QF_INLINE __m512d pairs(double left, double right) {
    return _mm512_setr_pd(left, right, left, right, left, right, left, right);
}

template <bool kFull>
QF_AVX512 QF_INLINE void mix_lanes(float* out, const int16_t* data, __m512i positions, int64_t lowest,
                                   __mmask32 window_words, __mmask16 out_values, Factors factors) {
    const __m512i window = _mm512_maskz_loadu_epi16(window_words, data + (lowest >> 32));
    const __m512i offsets =
        _mm512_sub_epi64(positions, _mm512_set1_epi64(static_cast<int64_t>(static_cast<uint64_t>(lowest) & kWholeMask)));
    const __m512i first_index = _mm512_slli_epi64(offsets, 16);
    const __m512i next_index = _mm512_add_epi64(first_index, _mm512_set1_epi64(int64_t{1} << 48));
    const __mmask32 top_words = 0x88888888u;
    const __m512d s0 = _mm512_cvtepi64_pd(_mm512_maskz_permutexvar_epi16(top_words, first_index, window));
    const __m512d s1 = _mm512_cvtepi64_pd(_mm512_maskz_permutexvar_epi16(top_words, next_index, window));
    // The fraction taken to 31 bits is half of its even part.
    const __m512d t = _mm512_mul_pd(_mm512_cvtepi64_pd(_mm512_and_si512(positions, _mm512_set1_epi64(0xFFFFFFFE))),
                                    _mm512_set1_pd(0x1p-32));
    const __m512d a = _mm512_add_pd(s0, _mm512_mul_pd(t, _mm512_sub_pd(s1, s0)));
    const __m512d a_low = _mm512_permutexvar_pd(_mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3), a);
    const __m512d a_high = _mm512_permutexvar_pd(_mm512_setr_epi64(4, 4, 5, 5, 6, 6, 7, 7), a);
    __m256 current_low, current_high;
    if constexpr (kFull) {
        current_low = _mm256_loadu_ps(out);
        current_high = _mm256_loadu_ps(out + 8);
    } else {
        current_low = _mm256_maskz_loadu_ps(static_cast<__mmask8>(out_values), out);
        current_high = _mm256_maskz_loadu_ps(static_cast<__mmask8>(out_values >> 8), out + 8);
    }
    const __m512d sum_low = _mm512_add_pd(_mm512_cvtps_pd(current_low), _mm512_mul_pd(a_low, factors.low));
    const __m512d sum_high = _mm512_add_pd(_mm512_cvtps_pd(current_high), _mm512_mul_pd(a_high, factors.high));
    if constexpr (kFull) {
        _mm256_storeu_ps(out, _mm512_cvtpd_ps(sum_low));
        _mm256_storeu_ps(out + 8, _mm512_cvtpd_ps(sum_high));
    } else {
        _mm256_mask_storeu_ps(out, static_cast<__mmask8>(out_values), _mm512_cvtpd_ps(sum_low));
        _mm256_mask_storeu_ps(out + 8, static_cast<__mmask8>(out_values >> 8), _mm512_cvtpd_ps(sum_high));
    }
}

// Settled: the same factors for every frame. Ramp: start + k * delta for
// frame k; k * delta is exact, and the caller has checked that the sum is.
template <bool kRamp>
QF_AVX512 QF_INLINE Factors factors_at(__m512d starts, __m512d deltas, __m512d frame_low, __m512d frame_high) {
    if constexpr (!kRamp) return {starts, starts};
    return {_mm512_add_pd(starts, _mm512_mul_pd(frame_low, deltas)),
            _mm512_add_pd(starts, _mm512_mul_pd(frame_high, deltas))};
}

template <bool kRamp>
QF_AVX512 QF_INLINE int64_t mix_span(const MixSpan& span) {
    const int64_t step = span.step;
    const __m512i lane_steps = _mm512_mullo_epi64(_mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7), _mm512_set1_epi64(step));
    __m512i positions = _mm512_add_epi64(_mm512_set1_epi64(span.position), lane_steps);
    const __m512i lanes_step = _mm512_set1_epi64(kLanes * step);
    const __m512d unit = _mm512_set1_pd(kSampleUnit);
    const __m512d starts = _mm512_mul_pd(unit, pairs(span.left, span.right));
    const __m512d deltas = _mm512_mul_pd(unit, pairs(span.delta_left, span.delta_right));
    // The frame number of each left, right pair.
    __m512d frame_low = _mm512_setr_pd(0, 0, 1, 1, 2, 2, 3, 3);
    __m512d frame_high = _mm512_setr_pd(4, 4, 5, 5, 6, 6, 7, 7);
    const __m512d frames_per_iteration = _mm512_set1_pd(kLanes);
    const __mmask32 full_window = window_mask(step, kLanes);
    int64_t position = span.position;
    float* out = span.out;
    int32_t left_to_do = span.frames;
    for (; left_to_do >= kLanes; left_to_do -= kLanes) {
        const int64_t lowest = step < 0 ? position + (kLanes - 1) * step : position;
        mix_lanes<true>(out, span.data, positions, lowest, full_window, 0xFFFF,
                        factors_at<kRamp>(starts, deltas, frame_low, frame_high));
        frame_low = _mm512_add_pd(frame_low, frames_per_iteration);
        frame_high = _mm512_add_pd(frame_high, frames_per_iteration);
        positions = _mm512_add_epi64(positions, lanes_step);
        position += kLanes * step;
        out += 2 * kLanes;
    }
    if (left_to_do > 0) {
        const int64_t lowest = step < 0 ? position + (left_to_do - 1) * step : position;
        const auto out_values = static_cast<__mmask16>((1u << (2 * left_to_do)) - 1);
        mix_lanes<false>(out, span.data, positions, lowest, window_mask(step, left_to_do), out_values,
                         factors_at<kRamp>(starts, deltas, frame_low, frame_high));
        position += left_to_do * step;
    }
    return position;
}
}  // namespace

bool mix_span_avx512_takes_step(int64_t step) {
    const auto magnitude = static_cast<uint64_t>(step < 0 ? -step : step);
    return magnitude <= (uint64_t{kWindowFrames - 2} << 32) / (kLanes - 1);
}

QF_AVX512 int64_t mix_span_settled_avx512(const MixSpan& span) { return mix_span<false>(span); }
QF_AVX512 int64_t mix_span_ramp_avx512(const MixSpan& span) { return mix_span<true>(span); }
