#include <cmath>

#include "music/mix_span.h"
#include "music/mixer.h"
#include "music/vector_intrinsics.h"

namespace {
inline int16_t to_pcm16(float value) {
    if (!(value > -32768.0f)) value = value != value ? 0.0f : -32768.0f;
    if (value > 32767.0f) value = 32767.0f;
    return static_cast<int16_t>(std::nearbyint(value));
}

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
}  // namespace

void mixer_to_pcm16(int16_t* destination, const float* source, int32_t frames) {
    if (frames <= 0 || !destination || !source) return;
    const int32_t values = 2 * frames;
    int32_t i = mixer_active_isa() == MixerIsa::avx512 ? to_pcm16_avx512(destination, source, values) : 0;
    for (; i < values; ++i) destination[i] = to_pcm16(source[i]);
}
