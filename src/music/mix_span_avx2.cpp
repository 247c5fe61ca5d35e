#include <cstring>

#include "music/mix_span.h"
#include "music/vector_intrinsics.h"

namespace {
inline int32_t sample_pair(const int16_t* data, int64_t position) {
    int32_t pair;
    std::memcpy(&pair, data + static_cast<int32_t>(position >> 32), sizeof pair);
    return pair;
}
}  // namespace

// Four frames per iteration with the portable arithmetic, lane by lane. The
// addresses stay in integer registers; one 32-bit load fetches a frame's
// sample and the next together.
__attribute__((target("avx2"))) int64_t mix_span_settled_avx2(const MixSpan& span) {
    const __m256d left = _mm256_set1_pd(span.left), right = _mm256_set1_pd(span.right);
    const __m256d fraction_scale = _mm256_set1_pd(1.0 / 2147483648.0);
    const int16_t* data = span.data;
    const int64_t step = span.step;
    int64_t position = span.position;
    int32_t i = 0;
    for (; i + 4 <= span.frames; i += 4) {
        const int64_t p1 = position + step, p2 = p1 + step, p3 = p2 + step;
        const __m128i pairs = _mm_setr_epi32(sample_pair(data, position), sample_pair(data, p1),
                                             sample_pair(data, p2), sample_pair(data, p3));
        const __m128i halves = _mm_setr_epi32(static_cast<int32_t>(static_cast<uint32_t>(position) >> 1),
                                              static_cast<int32_t>(static_cast<uint32_t>(p1) >> 1),
                                              static_cast<int32_t>(static_cast<uint32_t>(p2) >> 1),
                                              static_cast<int32_t>(static_cast<uint32_t>(p3) >> 1));
        const __m256d s0 = _mm256_cvtepi32_pd(_mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16));
        const __m256d s1 = _mm256_cvtepi32_pd(_mm_srai_epi32(pairs, 16));
        const __m256d t = _mm256_mul_pd(_mm256_cvtepi32_pd(halves), fraction_scale);
        const __m256d a = _mm256_add_pd(s0, _mm256_mul_pd(t, _mm256_sub_pd(s1, s0)));
        float* out_left = span.out_left + i;
        float* out_right = span.out_right + i;
        const __m256d sum_left = _mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(out_left)), _mm256_mul_pd(a, left));
        const __m256d sum_right = _mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(out_right)), _mm256_mul_pd(a, right));
        _mm_storeu_ps(out_left, _mm256_cvtpd_ps(sum_left));
        _mm_storeu_ps(out_right, _mm256_cvtpd_ps(sum_right));
        position = p3 + step;
    }
    MixSpan rest = span;
    rest.out_left += i;
    rest.out_right += i;
    rest.frames = span.frames - i;
    rest.position = position;
    return mix_span_settled_portable(rest);
}
