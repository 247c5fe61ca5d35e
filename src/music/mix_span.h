// The inner loops of the mixer: one voice over a run of frames that crosses
// no loop boundary and no ramp end. Each instruction set has its own
// kernels; all of them give the same bits.
#pragma once
#include <cstdint>

// The kernels add into separate left and right runs of floats; the mixer
// splits the caller's interleaved area into them and joins them again.
struct MixSpan {
    float* out_left;
    float* out_right;
    int32_t frames;
    const int16_t* data;
    int64_t readable_frames;  // frames from data[0] on that may be read: the sample and its tail
    int64_t position;  // 32.32; a reflection can leave it one unit below frame 0
    int64_t step;      // negative while playing backward
    double left;       // factors of the span's first frame
    double right;
    double delta_left;  // added to the factors after each frame (a ramp)
    double delta_right;
};

// Each returns the position after the span. mix_span_ramp_avx512 and
// mix_span_ramp_avx2 take the factor of frame k as left + k * delta_left in
// one rounding, which is what the running sum gives only when every partial
// sum is exact; the caller checks that. mix_span_ramp_sequential adds frame
// by frame and leaves the factors after the last frame in left and right.
int64_t mix_span_settled_portable(const MixSpan& span);
int64_t mix_span_ramp_sequential(MixSpan& span);
#if defined(__x86_64__) || defined(__i386__)
int64_t mix_span_settled_avx2(const MixSpan& span);
int64_t mix_span_ramp_avx2(const MixSpan& span);
int64_t mix_span_settled_avx512(const MixSpan& span);
int64_t mix_span_ramp_avx512(const MixSpan& span);
// Between the caller's interleaved area and the kernels' separate sides;
// they return the frames done, a multiple of 16 (AVX-512) or 8 (AVX2), and
// leave the rest.
int32_t split_sides_avx512(const float* area, float* left, float* right, int32_t frames);
int32_t join_sides_avx512(const float* left, const float* right, float* area, int32_t frames);
int32_t split_sides_avx2(const float* area, float* left, float* right, int32_t frames);
int32_t join_sides_avx2(const float* left, const float* right, float* area, int32_t frames);
// The AVX-512 kernels read a window of 32 frames per 8 output frames, so
// they take steps of at most 30/7 frames.
bool mix_span_avx512_takes_step(int64_t step);
#else
// Other processors (WebAssembly) have none of the x86 paths: the mixer's
// dispatch keeps their names and never takes them.
inline int64_t mix_span_settled_avx2(const MixSpan& span) { return mix_span_settled_portable(span); }
inline int64_t mix_span_ramp_avx2(const MixSpan&) { return 0; }
inline int64_t mix_span_settled_avx512(const MixSpan& span) { return mix_span_settled_portable(span); }
inline int64_t mix_span_ramp_avx512(const MixSpan&) { return 0; }
inline int32_t split_sides_avx512(const float*, float*, float*, int32_t) { return 0; }
inline int32_t join_sides_avx512(const float*, const float*, float*, int32_t) { return 0; }
inline int32_t split_sides_avx2(const float*, float*, float*, int32_t) { return 0; }
inline int32_t join_sides_avx2(const float*, const float*, float*, int32_t) { return 0; }
inline bool mix_span_avx512_takes_step(int64_t) { return false; }
#endif
#if defined(__wasm_simd128__)
// WebAssembly's 128-bit vectors: where the build has them, this kernel
// takes the portable one's place for settled spans.
int64_t mix_span_settled_wasm_simd128(const MixSpan& span);
#endif

// True when start + k * delta, rounded once, is the running sum of k deltas
// for every k up to frames.
bool ramp_sums_exact(double start, float delta, int32_t frames);
