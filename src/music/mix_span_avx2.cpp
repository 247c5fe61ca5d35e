#include <immintrin.h>

#include <cstring>

#include "music/mix_span.h"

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
    const __m256d factors = _mm256_setr_pd(span.left, span.right, span.left, span.right);
    const __m256d fraction_scale = _mm256_set1_pd(1.0 / 2147483648.0);
    const int16_t* data = span.data;
    const int64_t step = span.step;
    int64_t position = span.position;
    float* out = span.out;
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
        const __m256d products_low = _mm256_mul_pd(_mm256_permute4x64_pd(a, 0x50), factors);
        const __m256d products_high = _mm256_mul_pd(_mm256_permute4x64_pd(a, 0xFA), factors);
        const __m256 current = _mm256_loadu_ps(out);
        const __m256d sum_low = _mm256_add_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(current)), products_low);
        const __m256d sum_high = _mm256_add_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(current, 1)), products_high);
        _mm256_storeu_ps(out, _mm256_set_m128(_mm256_cvtpd_ps(sum_high), _mm256_cvtpd_ps(sum_low)));
        out += 8;
        position = p3 + step;
    }
    MixSpan rest = span;
    rest.out = out;
    rest.frames = span.frames - i;
    rest.position = position;
    return mix_span_settled_portable(rest);
}
