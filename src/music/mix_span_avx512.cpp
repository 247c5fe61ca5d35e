#include "music/mix_span.h"
#include "music/vector_intrinsics.h"

// Eight frames per iteration. Instead of one load per frame, each iteration
// loads the 32 sample frames its positions can touch and picks each frame's
// pair out of that window with a word permute. The arithmetic is the
// portable kernel's, lane by lane and without a single rounding more.
#define QF_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))
#define QF_INLINE inline __attribute__((always_inline))

namespace {
constexpr int kLanes = 8;
constexpr int kWindowFrames = 32;
constexpr int64_t kFramesBeforeData = 8;  // zero frames in front of every sample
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
    __m512d left, right;  // frames 0-7 of the iteration
};

// A lane's sample goes into the top word of its 64-bit lane, where the
// conversion gives s * 2^48 exactly; the factors carry the 2^-48 back, so
// each product is the one the portable arithmetic rounds.
constexpr double kSampleUnit = 0x1p-48;

template <bool kFull>
QF_AVX512 QF_INLINE void add_side(float* out, __mmask8 frames, __m512d a, __m512d factors) {
    const __m256 current = kFull ? _mm256_loadu_ps(out) : _mm256_maskz_loadu_ps(frames, out);
    const __m256 sum = _mm512_cvtpd_ps(_mm512_add_pd(_mm512_cvtps_pd(current), _mm512_mul_pd(a, factors)));
    if constexpr (kFull) {
        _mm256_storeu_ps(out, sum);
    } else {
        _mm256_mask_storeu_ps(out, frames, sum);
    }
}

// kWhole: the whole 32-frame window lies inside the readable frames, and a
// plain load, cheaper than a masked one, may fetch it.
template <bool kFull, bool kWhole>
QF_AVX512 QF_INLINE void mix_lanes(const MixSpan& span, int32_t done, __m512i positions, int64_t lowest,
                                   __mmask32 window_words, __mmask8 frames, Factors factors) {
    const int16_t* first = span.data + (lowest >> 32);
    const __m512i window = kWhole ? _mm512_loadu_si512(first) : _mm512_maskz_loadu_epi16(window_words, first);
    const __m512i offsets = _mm512_sub_epi64(
        positions, _mm512_set1_epi64(static_cast<int64_t>(static_cast<uint64_t>(lowest) & kWholeMask)));
    const __m512i first_index = _mm512_slli_epi64(offsets, 16);
    const __m512i next_index = _mm512_add_epi64(first_index, _mm512_set1_epi64(int64_t{1} << 48));
    const __mmask32 top_words = 0x88888888u;
    const __m512d s0 = _mm512_cvtepi64_pd(_mm512_maskz_permutexvar_epi16(top_words, first_index, window));
    const __m512d s1 = _mm512_cvtepi64_pd(_mm512_maskz_permutexvar_epi16(top_words, next_index, window));
    // The fraction taken to 31 bits is its even part times 2^-32: with the
    // lowest bit already cleared, laid under 2^20's exponent it reads as
    // 2^20 plus that, exactly.
    const __m512i biased = _mm512_mask_blend_epi32(0xAAAA, positions, _mm512_set1_epi64(0x4130000000000000));
    const __m512d t = _mm512_sub_pd(_mm512_castsi512_pd(biased), _mm512_set1_pd(0x1p20));
    // Exact however formed (see the portable kernel), so one fused step.
    const __m512d a = _mm512_fmadd_pd(t, _mm512_sub_pd(s1, s0), s0);
    add_side<kFull>(span.out_left + done, frames, a, factors.left);
    add_side<kFull>(span.out_right + done, frames, a, factors.right);
}

// Settled: the same factors for every frame. Ramp: start + k * delta for
// frame k; k * delta is exact, and the caller has checked that the sum is.
template <bool kRamp>
QF_AVX512 QF_INLINE Factors factors_at(const Factors& starts, const Factors& deltas, __m512d frame) {
    if constexpr (!kRamp) return starts;
    return {_mm512_fmadd_pd(frame, deltas.left, starts.left), _mm512_fmadd_pd(frame, deltas.right, starts.right)};
}

// The running state of a span between iterations.
struct Lanes {
    __m512i positions;  // of the eight frames of the next iteration, lowest bit cleared
    __m512d frame;      // their numbers within the span, for ramps
    int64_t position;   // of the first of them
    int32_t done;
};

template <bool kRamp, bool kBackward, bool kWhole>
QF_AVX512 QF_INLINE void mix_full_iterations(const MixSpan& span, Lanes& lanes, const Factors& starts,
                                             const Factors& deltas, int32_t until) {
    const int64_t step = span.step;
    const __mmask32 full_window = window_mask(step, kLanes);
    for (; lanes.done + kLanes <= until; lanes.done += kLanes) {
        const int64_t lowest = kBackward ? lanes.position + (kLanes - 1) * step : lanes.position;
        mix_lanes<true, kWhole>(span, lanes.done, lanes.positions, lowest, full_window, 0xFF,
                                factors_at<kRamp>(starts, deltas, lanes.frame));
        lanes.frame = _mm512_add_pd(lanes.frame, _mm512_set1_pd(kLanes));
        lanes.positions = _mm512_add_epi64(lanes.positions, _mm512_set1_epi64(kLanes * step));
        lanes.position += kLanes * step;
    }
}

template <bool kRamp, bool kBackward>
QF_AVX512 QF_INLINE int64_t mix_span(const MixSpan& span) {
    const int64_t step = span.step;
    const __m512i lane_steps = _mm512_mullo_epi64(_mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7), _mm512_set1_epi64(step));
    const __m512d unit = _mm512_set1_pd(kSampleUnit);
    const Factors starts{_mm512_mul_pd(unit, _mm512_set1_pd(span.left)), _mm512_mul_pd(unit, _mm512_set1_pd(span.right))};
    const Factors deltas{_mm512_mul_pd(unit, _mm512_set1_pd(span.delta_left)),
                         _mm512_mul_pd(unit, _mm512_set1_pd(span.delta_right))};
    // Each lane advances by eight steps, an even number of units, so its
    // lowest bit, cleared once, stays cleared; the whole part never notices.
    Lanes lanes{_mm512_andnot_si512(_mm512_set1_epi64(1), _mm512_add_epi64(_mm512_set1_epi64(span.position), lane_steps)),
                _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7), span.position, 0};
    // Plain window loads while every window of the full iterations lies
    // inside the readable frames, masked ones otherwise.
    const int64_t iterations = span.frames / kLanes;
    const int64_t first_lowest = kBackward ? span.position + (kLanes - 1) * step : span.position;
    const int64_t last_lowest = first_lowest + (iterations - 1) * kLanes * step;
    const int64_t low_frame = (kBackward ? last_lowest : first_lowest) >> 32;
    const int64_t high_frame = (kBackward ? first_lowest : last_lowest) >> 32;
    if (iterations > 0 && low_frame >= -kFramesBeforeData && high_frame + kWindowFrames <= span.readable_frames) {
        mix_full_iterations<kRamp, kBackward, true>(span, lanes, starts, deltas, span.frames);
    } else {
        mix_full_iterations<kRamp, kBackward, false>(span, lanes, starts, deltas, span.frames);
    }
    const int32_t rest = span.frames - lanes.done;
    if (rest > 0) {
        const int64_t lowest = kBackward ? lanes.position + (rest - 1) * step : lanes.position;
        mix_lanes<false, false>(span, lanes.done, lanes.positions, lowest, window_mask(step, rest),
                                static_cast<__mmask8>((1u << rest) - 1), factors_at<kRamp>(starts, deltas, lanes.frame));
        lanes.position += rest * step;
    }
    return lanes.position;
}

// Copies the span's pointers into locals so the stores cannot make the
// compiler reload them.
template <bool kRamp>
QF_AVX512 QF_INLINE int64_t mix_span_either_way(const MixSpan& span) {
    const MixSpan local = span;
    return local.step < 0 ? mix_span<kRamp, true>(local) : mix_span<kRamp, false>(local);
}
}  // namespace

bool mix_span_avx512_takes_step(int64_t step) {
    const auto magnitude = static_cast<uint64_t>(step < 0 ? -step : step);
    return magnitude <= (uint64_t{kWindowFrames - 2} << 32) / (kLanes - 1);
}

QF_AVX512 int64_t mix_span_settled_avx512(const MixSpan& span) { return mix_span_either_way<false>(span); }
QF_AVX512 int64_t mix_span_ramp_avx512(const MixSpan& span) { return mix_span_either_way<true>(span); }

QF_AVX512 int32_t split_sides_avx512(const float* area, float* left, float* right, int32_t frames) {
    const __m512i evens = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odds = _mm512_add_epi32(evens, _mm512_set1_epi32(1));
    int32_t i = 0;
    for (; i + 16 <= frames; i += 16) {
        const __m512 first = _mm512_loadu_ps(area + 2 * i), second = _mm512_loadu_ps(area + 2 * i + 16);
        _mm512_storeu_ps(left + i, _mm512_permutex2var_ps(first, evens, second));
        _mm512_storeu_ps(right + i, _mm512_permutex2var_ps(first, odds, second));
    }
    return i;
}

QF_AVX512 int32_t join_sides_avx512(const float* left, const float* right, float* area, int32_t frames) {
    const __m512i low = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const __m512i high = _mm512_add_epi32(low, _mm512_set1_epi32(8));
    int32_t i = 0;
    for (; i + 16 <= frames; i += 16) {
        const __m512 l = _mm512_loadu_ps(left + i), r = _mm512_loadu_ps(right + i);
        _mm512_storeu_ps(area + 2 * i, _mm512_permutex2var_ps(l, low, r));
        _mm512_storeu_ps(area + 2 * i + 16, _mm512_permutex2var_ps(l, high, r));
    }
    return i;
}
