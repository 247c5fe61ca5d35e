#include "music/mixer.h"

#include <cmath>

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
            } else {
                position = mix_steady(out, n, data, position, step, v->gain_left / 255.0, v->gain_right / 255.0);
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
