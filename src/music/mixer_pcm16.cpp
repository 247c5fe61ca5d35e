#include <cmath>

#include "music/mixer.h"
#if defined(__x86_64__) || defined(__i386__)
#include "music/vector_intrinsics.h"
#endif

namespace {
inline int16_t to_pcm16(float value) {
    if (!(value > -32768.0f)) value = value != value ? 0.0f : -32768.0f;
    if (value > 32767.0f) value = 32767.0f;
    // Rounds in the current mode, as nearbyint does, without a library
    // call: below 2^22 in size, adding 1.5 * 2^23 leaves no fraction bits,
    // and taking it away again is exact.
    constexpr float kRounder = 12582912.0f;
    return static_cast<int16_t>((value + kRounder) - kRounder);
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen values per iteration. The conversion rounds in the current mode,
// as nearbyint does; NaN, which the clamps would turn into -32768, becomes 0.
__attribute__((target("avx512f,avx512bw,avx512vl"))) int32_t to_pcm16_avx512(int16_t* destination,
                                                                             const float* source, int32_t values) {
    const __m512 low = _mm512_set1_ps(-32768.0f), high = _mm512_set1_ps(32767.0f);
    int32_t i = 0;
    for (; i + 16 <= values; i += 16) {
        const __m512 value = _mm512_loadu_ps(source + i);
        const __mmask16 not_a_number = _mm512_cmp_ps_mask(value, value, _CMP_UNORD_Q);
        const __m512 clamped = _mm512_min_ps(_mm512_max_ps(value, low), high);
        const __m512i whole = _mm512_cvtps_epi32(_mm512_mask_mov_ps(clamped, not_a_number, _mm512_setzero_ps()));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + i), _mm512_cvtsepi32_epi16(whole));
    }
    return i;
}

// The same, eight values per iteration.
__attribute__((target("avx2"))) int32_t to_pcm16_avx2(int16_t* destination, const float* source, int32_t values) {
    const __m256 low = _mm256_set1_ps(-32768.0f), high = _mm256_set1_ps(32767.0f);
    int32_t i = 0;
    for (; i + 8 <= values; i += 8) {
        const __m256 value = _mm256_loadu_ps(source + i);
        const __m256 not_a_number = _mm256_cmp_ps(value, value, _CMP_UNORD_Q);
        const __m256 clamped = _mm256_min_ps(_mm256_max_ps(value, low), high);
        const __m256i whole = _mm256_cvtps_epi32(_mm256_blendv_ps(clamped, _mm256_setzero_ps(), not_a_number));
        // In range already, so the saturating pack only narrows.
        const __m128i narrow = _mm_packs_epi32(_mm256_castsi256_si128(whole), _mm256_extracti128_si256(whole, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), narrow);
    }
    return i;
}
#else
// Elsewhere only the portable conversion runs.
int32_t to_pcm16_avx512(int16_t*, const float*, int32_t) { return 0; }
int32_t to_pcm16_avx2(int16_t*, const float*, int32_t) { return 0; }
#endif
}  // namespace

void mixer_to_pcm16(int16_t* destination, const float* source, int32_t frames) {
    if (frames <= 0 || !destination || !source) return;
    const int32_t values = 2 * frames;
    const MixerIsa isa = mixer_active_isa();
    int32_t i = isa == MixerIsa::avx512 ? to_pcm16_avx512(destination, source, values)
                : isa == MixerIsa::avx2 ? to_pcm16_avx2(destination, source, values)
                                        : 0;
    for (; i < values; ++i) destination[i] = to_pcm16(source[i]);
}
