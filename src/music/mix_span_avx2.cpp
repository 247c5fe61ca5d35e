#include <cstring>

#include "music/mix_span.h"
#include "music/vector_intrinsics.h"

// Settled spans: four frames per iteration, each frame's sample pair fetched
// by a 32-bit load (here cheaper than shuffles out of a window, and far
// cheaper than a gather). Ramps: four frames per group, the pairs picked out
// of a 16-frame window with byte shuffles, the factors start + k * delta.
// Either way the arithmetic is the portable kernel's, lane by lane and
// without a single rounding more.
#define QF_AVX2 __attribute__((target("avx2")))
#define QF_INLINE inline __attribute__((always_inline))

namespace {
constexpr int kLanes = 4;
constexpr int kWindowFrames = 16;
constexpr int64_t kFramesBeforeData = 8;  // zero frames in front of every sample

inline int32_t sample_pair(const int16_t* data, int64_t position) {
    int32_t pair;
    std::memcpy(&pair, data + static_cast<int32_t>(position >> 32), sizeof pair);
    return pair;
}

struct Factors {
    __m256d left, right;
};

// The 32-bit pair (frame w and w + 1) of each lane, for word offsets w of
// 0 to 14 into a 16-frame window. A byte shuffle reaches 16 bytes, so each
// half of the window gets its own, and a control byte with its top bit set
// gives zero where the byte lies in the other half.
QF_AVX2 QF_INLINE __m128i pick_pairs(const int16_t* window, __m128i word_offsets) {
    const __m128i first_byte =
        _mm_shuffle_epi8(_mm_slli_epi32(word_offsets, 1), _mm_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12));
    const __m128i bytes = _mm_add_epi8(first_byte, _mm_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3));
    const __m128i half_bit = _mm_set1_epi8(0x10);
    // Bit 4 of a byte index says which half; moved to bit 7 it zeroes the
    // byte (no carry crosses a byte: 0x10 << 3 is 0x80).
    const __m128i low_control = _mm_or_si128(bytes, _mm_slli_epi16(_mm_and_si128(bytes, half_bit), 3));
    const __m128i flipped = _mm_xor_si128(bytes, half_bit);
    const __m128i high_control = _mm_or_si128(flipped, _mm_slli_epi16(_mm_and_si128(flipped, half_bit), 3));
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 8));
    return _mm_or_si128(_mm_shuffle_epi8(low, low_control), _mm_shuffle_epi8(high, high_control));
}

// The fraction of each 32.32 position taken to 31 bits, as a double: half
// of its even part. With 2^52's exponent over it, a 64-bit lane reads as
// 2^52 + that part exactly, so no conversion instruction is needed.
QF_AVX2 QF_INLINE __m256d fractions_of(__m256i positions) {
    const __m256i even_part = _mm256_and_si256(positions, _mm256_set1_epi64x(0xFFFFFFFE));
    const __m256d biased = _mm256_castsi256_pd(_mm256_or_si256(even_part, _mm256_set1_epi64x(0x4330000000000000)));
    return _mm256_mul_pd(_mm256_sub_pd(biased, _mm256_set1_pd(0x1p52)), _mm256_set1_pd(0x1p-32));
}

QF_AVX2 QF_INLINE void add_side(float* out, __m256d a, __m256d factors) {
    const __m256d sum = _mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(out)), _mm256_mul_pd(a, factors));
    _mm_storeu_ps(out, _mm256_cvtpd_ps(sum));
}

// One group of four frames at positions, whose lowest whole frame is lowest.
QF_AVX2 QF_INLINE void mix_group(const MixSpan& span, int32_t done, __m256i positions, int64_t lowest,
                                 const Factors& factors) {
    // Whole frames (high halves of the positions) to lanes 0-3.
    const __m128i wholes =
        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(positions, _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7)));
    const __m128i pairs = pick_pairs(span.data + lowest, _mm_sub_epi32(wholes, _mm_set1_epi32(static_cast<int32_t>(lowest))));
    const __m256d s0 = _mm256_cvtepi32_pd(_mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16));
    const __m256d s1 = _mm256_cvtepi32_pd(_mm_srai_epi32(pairs, 16));
    const __m256d a = _mm256_add_pd(s0, _mm256_mul_pd(fractions_of(positions), _mm256_sub_pd(s1, s0)));
    add_side(span.out_left + done, a, factors.left);
    add_side(span.out_right + done, a, factors.right);
}

// start + k * delta for frame k; k * delta is exact, and the caller has
// checked that the sum is.
QF_AVX2 QF_INLINE Factors factors_at(const Factors& starts, const Factors& deltas, __m256d frame) {
    return {_mm256_add_pd(starts.left, _mm256_mul_pd(frame, deltas.left)),
            _mm256_add_pd(starts.right, _mm256_mul_pd(frame, deltas.right))};
}

// The groups whose windows lie inside the frames that may be read; returns
// the frames done, a multiple of four.
template <bool kBackward>
QF_AVX2 QF_INLINE int32_t mix_groups(const MixSpan& span) {
    const int64_t step = span.step;
    const __m256i lane_steps = _mm256_setr_epi64x(0, step, 2 * step, 3 * step);
    const Factors starts{_mm256_set1_pd(span.left), _mm256_set1_pd(span.right)};
    const Factors deltas{_mm256_set1_pd(span.delta_left), _mm256_set1_pd(span.delta_right)};
    __m256i positions = _mm256_add_epi64(_mm256_set1_epi64x(span.position), lane_steps);
    __m256d frame = _mm256_setr_pd(0, 1, 2, 3);
    int64_t position = span.position;
    int32_t done = 0;
    for (; done + kLanes <= span.frames; done += kLanes) {
        const int64_t lowest = (kBackward ? position + (kLanes - 1) * step : position) >> 32;
        if (lowest < -kFramesBeforeData || lowest + kWindowFrames > span.readable_frames) break;
        mix_group(span, done, positions, lowest, factors_at(starts, deltas, frame));
        frame = _mm256_add_pd(frame, _mm256_set1_pd(kLanes));
        positions = _mm256_add_epi64(positions, _mm256_set1_epi64x(kLanes * step));
        position += kLanes * step;
    }
    return done;
}

// The frames the groups left, frame by frame as the caller's running sum
// would give them.
QF_AVX2 QF_INLINE int64_t finish_ramp(const MixSpan& span, int32_t done) {
    MixSpan rest = span;
    rest.out_left += done;
    rest.out_right += done;
    rest.frames = span.frames - done;
    rest.position = span.position + done * span.step;
    rest.left = span.left + done * span.delta_left;
    rest.right = span.right + done * span.delta_right;
    return mix_span_ramp_sequential(rest);
}

}  // namespace

bool mix_span_avx2_takes_step(int64_t step) {
    const auto magnitude = static_cast<uint64_t>(step < 0 ? -step : step);
    return magnitude <= (uint64_t{kWindowFrames - 2} << 32) / (kLanes - 1);
}

QF_AVX2 int64_t mix_span_ramp_avx2(const MixSpan& span) {
    const MixSpan local = span;
    const int32_t done = local.step < 0 ? mix_groups<true>(local) : mix_groups<false>(local);
    return finish_ramp(local, done);
}

// Four frames per iteration, each pair fetched by its own 32-bit load from
// an address kept in an integer register; the fractions come from the
// positions kept in a vector register beside them.
QF_AVX2 int64_t mix_span_settled_avx2(const MixSpan& span) {
    const __m256d left = _mm256_set1_pd(span.left), right = _mm256_set1_pd(span.right);
    // Locals, so the stores through the output pointers cannot make the
    // compiler reload the span's fields after each of them.
    const int16_t* const data = span.data;
    float* const out_left = span.out_left;
    float* const out_right = span.out_right;
    const int32_t frames = span.frames;
    const int64_t step = span.step;
    int64_t position = span.position;
    __m256i positions = _mm256_add_epi64(_mm256_set1_epi64x(position), _mm256_setr_epi64x(0, step, 2 * step, 3 * step));
    const __m256i advance = _mm256_set1_epi64x(4 * step);
    int32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const int64_t p1 = position + step, p2 = p1 + step, p3 = p2 + step;
        const __m128i pairs = _mm_setr_epi32(sample_pair(data, position), sample_pair(data, p1),
                                             sample_pair(data, p2), sample_pair(data, p3));
        const __m256d s0 = _mm256_cvtepi32_pd(_mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16));
        const __m256d s1 = _mm256_cvtepi32_pd(_mm_srai_epi32(pairs, 16));
        const __m256d a = _mm256_add_pd(s0, _mm256_mul_pd(fractions_of(positions), _mm256_sub_pd(s1, s0)));
        add_side(out_left + i, a, left);
        add_side(out_right + i, a, right);
        position = p3 + step;
        positions = _mm256_add_epi64(positions, advance);
    }
    MixSpan rest = span;
    rest.out_left += i;
    rest.out_right += i;
    rest.frames = span.frames - i;
    rest.position = position;
    return mix_span_settled_portable(rest);
}
