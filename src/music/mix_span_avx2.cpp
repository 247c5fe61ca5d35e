#include <cstring>

#include "music/mix_span.h"
#include "music/vector_intrinsics.h"

// Four frames per iteration, each frame's sample pair fetched by a 32-bit
// load from an address kept in an integer register (here cheaper than
// shuffles out of a window of samples, and far cheaper than a gather); the
// fractions come from the positions kept in a vector register beside them.
//
// The interpolation s0 + t * (s1 - s0) never rounds: t has 31 significant
// bits below the point and s1 - s0 at most 17, so the product and the sum
// fit a double's 53 bits. Any way of forming it gives the same number; a
// fused multiply-add forms it in one instruction. The products with the
// factors and the sums into the output do round, and are formed exactly as
// the portable kernel forms them.
#define QF_AVX2 __attribute__((target("avx2,fma")))
#define QF_INLINE inline __attribute__((always_inline))

namespace {
inline int32_t sample_pair(const int16_t* data, int64_t position) {
    int32_t pair;
    std::memcpy(&pair, data + static_cast<int32_t>(position >> 32), sizeof pair);
    return pair;
}

// Broadcast loads take no shuffle unit, and blends run on any vector port,
// where inserts queue for the one shuffle port. The broadcast is the load
// itself (an unaligned 32-bit read, as the plain load above), because GCC
// turns a broadcast of an already loaded value back into an insert.
QF_AVX2 QF_INLINE __m128i pair_in_every_lane(const int16_t* data, int64_t position) {
    return _mm_castps_si128(_mm_broadcast_ss(reinterpret_cast<const float*>(data + static_cast<int32_t>(position >> 32))));
}

QF_AVX2 QF_INLINE __m128i gather_pairs(const int16_t* data, int64_t p0, int64_t p1, int64_t p2, int64_t p3) {
    __m128i pairs = _mm_cvtsi32_si128(sample_pair(data, p0));
    pairs = _mm_blend_epi32(pairs, pair_in_every_lane(data, p1), 0x2);
    pairs = _mm_blend_epi32(pairs, pair_in_every_lane(data, p2), 0x4);
    return _mm_blend_epi32(pairs, pair_in_every_lane(data, p3), 0x8);
}

// The fraction of each 32.32 position taken to 31 bits: its even part times
// 2^-32. The lanes hold the positions with their lowest bit cleared (see
// mix_frames); laid under 2^20's exponent, a lane reads as 2^20 plus the
// even part times 2^-32 exactly, so no conversion instruction is needed.
QF_AVX2 QF_INLINE __m256d fractions_of(__m256i even_positions) {
    const __m256i biased = _mm256_blend_epi32(even_positions, _mm256_set1_epi64x(0x4130000000000000), 0xAA);
    return _mm256_sub_pd(_mm256_castsi256_pd(biased), _mm256_set1_pd(0x1p20));
}

// Each pair holds a frame's sample in its low word and the next frame's in
// its high word; word multiply-adds give both the first and the difference
// as whole 32-bit numbers.
QF_AVX2 QF_INLINE __m256d interpolate(__m128i pairs, __m256d fractions) {
    const __m256d first = _mm256_cvtepi32_pd(_mm_madd_epi16(pairs, _mm_set1_epi32(0x00000001)));
    const __m256d difference = _mm256_cvtepi32_pd(_mm_madd_epi16(pairs, _mm_set1_epi32(0x0001FFFF)));
    return _mm256_fmadd_pd(fractions, difference, first);
}

// kFull: all four frames; otherwise the frames whose lanes the mask has.
template <bool kFull>
QF_AVX2 QF_INLINE void add_side(float* out, __m128i mask, __m256d a, __m256d factors) {
    const __m128 current = kFull ? _mm_loadu_ps(out) : _mm_maskload_ps(out, mask);
    const __m128 sum = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(current), _mm256_mul_pd(a, factors)));
    if constexpr (kFull) {
        _mm_storeu_ps(out, sum);
    } else {
        _mm_maskstore_ps(out, mask, sum);
    }
}

struct Factors {
    __m256d left, right;
};

// Settled: the same factors for every frame. Ramp: start + k * delta for
// frame k in one rounding; k * delta is exact, and the caller has checked
// that the sum is, so this is the running sum the portable kernel adds.
template <bool kRamp>
QF_AVX2 QF_INLINE Factors factors_at(const Factors& starts, const Factors& deltas, __m256d frame) {
    if constexpr (!kRamp) return starts;
    return {_mm256_fmadd_pd(frame, deltas.left, starts.left), _mm256_fmadd_pd(frame, deltas.right, starts.right)};
}

template <bool kRamp>
QF_AVX2 QF_INLINE int64_t mix_frames(const MixSpan& span) {
    const Factors starts{_mm256_set1_pd(span.left), _mm256_set1_pd(span.right)};
    const Factors deltas{_mm256_set1_pd(span.delta_left), _mm256_set1_pd(span.delta_right)};
    // Locals, so the stores through the output pointers cannot make the
    // compiler reload the span's fields after each of them.
    const int16_t* const data = span.data;
    float* const out_left = span.out_left;
    float* const out_right = span.out_right;
    const int32_t frames = span.frames;
    const int64_t step = span.step;
    int64_t position = span.position;
    // Each lane advances by four steps, an even number of units, so its
    // lowest bit never changes: cleared once, it stays cleared, and a
    // cleared lowest bit never borrows from the whole part.
    __m256i positions = _mm256_andnot_si256(
        _mm256_set1_epi64x(1),
        _mm256_add_epi64(_mm256_set1_epi64x(position), _mm256_setr_epi64x(0, step, 2 * step, 3 * step)));
    const __m256i advance = _mm256_set1_epi64x(4 * step);
    __m256d frame = _mm256_setr_pd(0, 1, 2, 3);
    const __m128i all = _mm_set1_epi32(-1);
    int32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const int64_t p1 = position + step, p2 = p1 + step, p3 = p2 + step;
        const __m256d a = interpolate(gather_pairs(data, position, p1, p2, p3), fractions_of(positions));
        const Factors factors = factors_at<kRamp>(starts, deltas, frame);
        add_side<true>(out_left + i, all, a, factors.left);
        add_side<true>(out_right + i, all, a, factors.right);
        if constexpr (kRamp) frame = _mm256_add_pd(frame, _mm256_set1_pd(4));
        position = p3 + step;
        positions = _mm256_add_epi64(positions, advance);
    }
    // The last one to three frames in masked lanes; the lanes past the span
    // read the first frame's pair again, which is always readable.
    const int32_t rest = frames - i;
    if (rest > 0) {
        const int64_t p1 = rest > 1 ? position + step : position;
        const int64_t p2 = rest > 2 ? position + 2 * step : position;
        const __m256d a = interpolate(gather_pairs(data, position, p1, p2, position), fractions_of(positions));
        const __m128i mask = _mm_cmpgt_epi32(_mm_set1_epi32(rest), _mm_setr_epi32(0, 1, 2, 3));
        const Factors factors = factors_at<kRamp>(starts, deltas, frame);
        add_side<false>(out_left + i, mask, a, factors.left);
        add_side<false>(out_right + i, mask, a, factors.right);
        position += rest * step;
    }
    return position;
}
}  // namespace

QF_AVX2 int64_t mix_span_settled_avx2(const MixSpan& span) { return mix_frames<false>(span); }
QF_AVX2 int64_t mix_span_ramp_avx2(const MixSpan& span) { return mix_frames<true>(span); }

QF_AVX2 int32_t split_sides_avx2(const float* area, float* left, float* right, int32_t frames) {
    int32_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        const __m256 first = _mm256_loadu_ps(area + 2 * i), second = _mm256_loadu_ps(area + 2 * i + 8);
        // Within each half: frames 0, 1, 4, 5 and 2, 3, 6, 7; the 64-bit
        // permute puts them in order.
        const __m256 lefts = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 rights = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
        _mm256_storeu_ps(left + i, _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(lefts), 0xD8)));
        _mm256_storeu_ps(right + i, _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(rights), 0xD8)));
    }
    return i;
}

QF_AVX2 int32_t join_sides_avx2(const float* left, const float* right, float* area, int32_t frames) {
    int32_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        const __m256 l = _mm256_loadu_ps(left + i), r = _mm256_loadu_ps(right + i);
        const __m256 low = _mm256_unpacklo_ps(l, r), high = _mm256_unpackhi_ps(l, r);
        _mm256_storeu_ps(area + 2 * i, _mm256_permute2f128_ps(low, high, 0x20));
        _mm256_storeu_ps(area + 2 * i + 8, _mm256_permute2f128_ps(low, high, 0x31));
    }
    return i;
}
