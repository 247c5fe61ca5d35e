#include "music/mixer.h"

#include <immintrin.h>

#include <cmath>
#include <cstring>

#include "music/output.h"
#include "music/voice.h"

namespace {
constexpr int64_t kOneUnit = 1;  // 2^-32 of a frame
constexpr double kLevelScale = 65280.0;  // 255 * 256: a level is a factor in 1/65280 steps

struct LoopBounds {
    int64_t start, end, length;  // 32.32 positions
};

LoopBounds loop_bounds(const Sample* s) {
    const int64_t start = static_cast<int64_t>(s->loop_start) << 32;
    const int64_t length = static_cast<int64_t>(s->loop_length) << 32;
    return {start, start + length, length};
}

// Frames until the position reaches or passes the loop boundary in the
// playing direction: one division per segment, no test per frame.
int64_t frames_to_boundary(int64_t position, uint64_t step, int direction, const LoopBounds& loop) {
    const int64_t distance = direction == 2 ? position - loop.start : loop.end - position;
    if (distance <= 0) return 0;
    if (step == 0) return INT64_MAX;
    return static_cast<int64_t>((static_cast<uint64_t>(distance) + step - 1) / step);
}

// Interpolated sample at a 32.32 position: the fraction taken to 31 bits.
inline double interpolate(const int16_t* data, int64_t position) {
    const auto whole = static_cast<int32_t>(position >> 32);
    const auto fraction = static_cast<uint32_t>(position);
    const double t = static_cast<double>(fraction >> 1) * (1.0 / 2147483648.0);
    const double s0 = data[whole];
    const double s1 = data[whole + 1];
    return s0 + t * (s1 - s0);
}

int64_t mix_steady(float* out, int frames, const int16_t* data, int64_t position, int64_t step, double left,
                   double right) {
    int i = 0;
    for (; i + 1 < frames; i += 2) {
        const double a0 = interpolate(data, position);
        const double a1 = interpolate(data, position + step);
        out[0] = static_cast<float>(out[0] + a0 * left);
        out[1] = static_cast<float>(out[1] + a0 * right);
        out[2] = static_cast<float>(out[2] + a1 * left);
        out[3] = static_cast<float>(out[3] + a1 * right);
        out += 4;
        position += 2 * step;
    }
    if (i < frames) {
        const double a = interpolate(data, position);
        out[0] = static_cast<float>(out[0] + a * left);
        out[1] = static_cast<float>(out[1] + a * right);
        position += step;
    }
    return position;
}

inline int32_t sample_pair(const int16_t* data, int64_t position) {
    int32_t pair;
    std::memcpy(&pair, data + static_cast<int32_t>(position >> 32), sizeof pair);
    return pair;
}

// Four frames per iteration with the same arithmetic, lane by lane. The
// addresses stay in integer registers; one 32-bit load fetches a frame's
// sample and the next together.
__attribute__((target("avx2"))) int64_t mix_steady_avx2(float* out, int frames, const int16_t* data,
                                                        int64_t position, int64_t step, double left, double right) {
    const __m256d factors = _mm256_setr_pd(left, right, left, right);
    const __m256d fraction_scale = _mm256_set1_pd(1.0 / 2147483648.0);
    int i = 0;
    for (; i + 4 <= frames; i += 4) {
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
    return mix_steady(out, frames - i, data, position, step, left, right);
}

const bool has_avx2 = __builtin_cpu_supports("avx2");

int64_t mix_steady_fast(float* out, int frames, const int16_t* data, int64_t position, int64_t step, double left,
                        double right) {
    if (has_avx2) return mix_steady_avx2(out, frames, data, position, step, left, right);
    return mix_steady(out, frames, data, position, step, left, right);
}

int64_t mix_ramped(float* out, int frames, const int16_t* data, int64_t position, int64_t step, double* left,
                   double* right, float delta_left, float delta_right) {
    for (int i = 0; i < frames; ++i) {
        const double a = interpolate(data, position);
        out[0] = static_cast<float>(out[0] + a * *left);
        out[1] = static_cast<float>(out[1] + a * *right);
        *left += delta_left;
        *right += delta_right;
        out += 2;
        position += step;
    }
    return position;
}

// Decides at the start of a segment whether a ramp runs; true when one does.
bool prepare_ramp(Voice* v) {
    if (v->ramp_remaining != 0 && v->gain_left == v->ramp_target_left && v->gain_right == v->ramp_target_right) {
        return true;
    }
    v->ramp_target_left = v->gain_left;
    v->ramp_target_right = v->gain_right;
    const int32_t diff_left = v->gain_left - v->level_left / 256;
    const int32_t diff_right = v->gain_right - v->level_right / 256;
    v->ramp_delta_left = diff_left ? static_cast<float>(diff_left) * (1.0f / 255.0f) * ramp_recip : 0.0f;
    v->ramp_delta_right = diff_right ? static_cast<float>(diff_right) * (1.0f / 255.0f) * ramp_recip : 0.0f;
    v->ramp_remaining = (diff_left || diff_right) ? ramp_frames : 0;
    return v->ramp_remaining != 0;
}

void end_ramp_segment(Voice* v, int frames, double left, double right) {
    if (frames > 0) {
        v->level_left = static_cast<int32_t>(std::nearbyint(left * kLevelScale));
        v->level_right = static_cast<int32_t>(std::nearbyint(right * kLevelScale));
    }
    v->ramp_remaining -= frames;
    if (v->ramp_remaining == 0) {
        v->ramp_delta_left = 0.0f;
        v->ramp_delta_right = 0.0f;
        v->level_left = v->gain_left * 256;
        v->level_right = v->gain_right * 256;
    }
}

// Returns false when the voice stopped.
bool handle_boundary(Voice* v, int64_t* position, const LoopBounds& loop) {
    const uint8_t mode = v->sample->loop_mode;
    if (mode & 2) {
        if (*position >= loop.end) *position = loop.start + (*position - loop.start) % loop.length;
        return true;
    }
    if (mode & 4) {
        int64_t p = *position;
        // Two reflections move a position by twice the loop; a large step
        // can skip whole rounds of them at once.
        const int64_t round = 2 * loop.length;
        if (v->direction != 2 && p - loop.end >= round) p -= (p - loop.end) / round * round;
        if (v->direction == 2 && loop.start - p >= round) p += (loop.start - p) / round * round;
        bool at_end = v->direction != 2;
        while (true) {
            if (at_end) {
                p = 2 * loop.end - p - kOneUnit;
                v->direction = 2;
                if ((p >> 32) >= (loop.start >> 32)) break;
            } else {
                p = 2 * loop.start - p - kOneUnit;
                v->direction = 1;
                if ((p >> 32) < (loop.end >> 32)) break;
            }
            at_end = !at_end;
        }
        *position = p;
        return true;
    }
    v->sample = nullptr;
    v->position = 0;
    return false;
}

void mix_voice(Voice* v, float* area, int32_t frames) {
    const Sample* sample = v->sample;
    const LoopBounds loop = loop_bounds(sample);
    auto position = static_cast<int64_t>(v->position);
    float* out = area;
    int32_t left_to_do = frames;
    while (left_to_do > 0) {
        const int64_t step = v->direction == 2 ? -static_cast<int64_t>(v->step) : static_cast<int64_t>(v->step);
        int32_t n = left_to_do;
        bool on_boundary = false;
        const int64_t to_boundary = frames_to_boundary(position, v->step, v->direction, loop);
        if (to_boundary <= n) {
            n = static_cast<int32_t>(to_boundary);
            on_boundary = true;
        }
        const bool ramp = prepare_ramp(v);
        if (ramp && v->ramp_remaining < n) {
            n = v->ramp_remaining;
            on_boundary = false;
        }
        if (n > 0) {
            const int16_t* data = sample->data;
            if (ramp) {
                double left = v->level_left / kLevelScale;
                double right = v->level_right / kLevelScale;
                position = mix_ramped(out, n, data, position, step, &left, &right, v->ramp_delta_left,
                                      v->ramp_delta_right);
                end_ramp_segment(v, n, left, right);
            } else if (v->gain_left == 0 && v->gain_right == 0) {
                // A voice faded to nothing adds exact zeros: only its position moves.
                position += static_cast<int64_t>(static_cast<uint64_t>(step) * static_cast<uint64_t>(n));
            } else {
                position =
                    mix_steady_fast(out, n, data, position, step, v->gain_left / 255.0, v->gain_right / 255.0);
            }
        } else if (ramp) {
            end_ramp_segment(v, 0, 0, 0);
        }
        out += 2 * n;
        left_to_do -= n;
        if (on_boundary && !handle_boundary(v, &position, loop)) return;
    }
    v->position = static_cast<uint64_t>(position);
}
}  // namespace

void mixer_mix(float* area, int32_t frames) {
    if (frames < 1 || !area) return;
    for (Voice& v : voice_table) {
        if (v.sample) mix_voice(&v, area, frames);
    }
}

void mixer_to_pcm16(int16_t* destination, const float* source, int32_t frames) {
    if (frames <= 0 || !destination || !source) return;
    for (int32_t i = 0; i < 2 * frames; ++i) {
        float value = source[i];
        if (!(value > -32768.0f)) value = value != value ? 0.0f : -32768.0f;
        if (value > 32767.0f) value = 32767.0f;
        destination[i] = static_cast<int16_t>(std::nearbyint(value));
    }
}
