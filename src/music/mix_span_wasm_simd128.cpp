// The settled kernel on WebAssembly's 128-bit vectors, four frames per
// iteration; it gives the portable kernel's bits.
//
// The interpolation s0 + t * (s1 - s0), scaled by 2^31 as the portable
// kernel forms it (s0 * 2^31 + f * (s1 - s0), f the fraction's top 31
// bits), never rounds: each term and their sum fit a double's 53 bits, so
// forming it in doubles lane by lane gives the very number the portable
// kernel's whole-number sum converts to. The products with the factors and
// the sums into the output, which do round, are formed as there: a double
// product, a double sum with the float output, one rounding to float.
#include <wasm_simd128.h>

#include <cstring>

#include "music/mix_span.h"

namespace {
// A frame's two samples, s0 in the low half and s1 in the high, in one load.
inline int32_t sample_pair(const int16_t* data, int64_t position) {
    int32_t pair;
    std::memcpy(&pair, data + static_cast<int32_t>(position >> 32), sizeof pair);
    return pair;
}

inline v128_t high_half(v128_t v) { return wasm_i32x4_shuffle(v, v, 2, 3, 0, 1); }

// Two frames' scaled interpolations from their s0, s1 - s0 and fraction.
inline v128_t interpolate(v128_t s0, v128_t difference, v128_t fraction) {
    const v128_t scale = wasm_f64x2_splat(0x1p31);
    return wasm_f64x2_add(wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(s0), scale),
                          wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(fraction), wasm_f64x2_convert_low_i32x4(difference)));
}

// out[0..3] += scaled * factor, each sum in double and rounded once to float.
inline void add_four(float* out, v128_t scaled_low, v128_t scaled_high, v128_t factor) {
    const v128_t sums = wasm_v128_load(out);
    const v128_t low = wasm_f64x2_add(wasm_f64x2_promote_low_f32x4(sums), wasm_f64x2_mul(scaled_low, factor));
    const v128_t high =
        wasm_f64x2_add(wasm_f64x2_promote_low_f32x4(high_half(sums)), wasm_f64x2_mul(scaled_high, factor));
    wasm_v128_store(out, wasm_i32x4_shuffle(wasm_f32x4_demote_f64x2_zero(low), wasm_f32x4_demote_f64x2_zero(high), 0,
                                            1, 4, 5));
}
}  // namespace

int64_t mix_span_settled_wasm_simd128(const MixSpan& span) {
    const v128_t left = wasm_f64x2_splat(span.left * 0x1p-31);
    const v128_t right = wasm_f64x2_splat(span.right * 0x1p-31);
    // Word multiply-adds take s0 (1, 0) and s1 - s0 (-1, 1) out of the pairs.
    const v128_t take_s0 = wasm_i16x8_make(1, 0, 1, 0, 1, 0, 1, 0);
    const v128_t take_difference = wasm_i16x8_make(-1, 1, -1, 1, -1, 1, -1, 1);
    int64_t position = span.position;
    const int64_t step = span.step;
    int32_t i = 0;
    for (; i + 4 <= span.frames; i += 4) {
        const int64_t p0 = position, p1 = p0 + step, p2 = p1 + step, p3 = p2 + step;
        const v128_t pairs = wasm_i32x4_make(sample_pair(span.data, p0), sample_pair(span.data, p1),
                                             sample_pair(span.data, p2), sample_pair(span.data, p3));
        const v128_t s0 = wasm_i32x4_dot_i16x8(pairs, take_s0);
        const v128_t difference = wasm_i32x4_dot_i16x8(pairs, take_difference);
        const v128_t fraction = wasm_u32x4_shr(
            wasm_i32x4_make(static_cast<int32_t>(p0), static_cast<int32_t>(p1), static_cast<int32_t>(p2),
                            static_cast<int32_t>(p3)),
            1);
        const v128_t scaled_low = interpolate(s0, difference, fraction);
        const v128_t scaled_high = interpolate(high_half(s0), high_half(difference), high_half(fraction));
        add_four(span.out_left + i, scaled_low, scaled_high, left);
        add_four(span.out_right + i, scaled_low, scaled_high, right);
        position = p3 + step;
    }
    if (i == span.frames) return position;
    MixSpan rest = span;
    rest.out_left += i;
    rest.out_right += i;
    rest.frames -= i;
    rest.position = position;
    return mix_span_settled_portable(rest);
}
