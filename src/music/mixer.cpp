#include "music/mixer.h"

#include <cmath>
#include <vector>

#include "music/mix_span.h"
#include "music/play_state.h"
#include "music/voice.h"

// The per-segment steps are used by mixing and by moving voices without
// sound; kept inline in both, as they were when mixing alone used them.
#define QF_INLINE inline __attribute__((always_inline))

namespace {
constexpr int64_t kOneUnit = 1;  // 2^-32 of a frame
constexpr double kLevelScale = 65280.0;  // 255 * 256: a level is a factor in 1/65280 steps
constexpr int64_t kTailFrames = 8;       // after every sample, the guard frame among them

struct LoopBounds {
    int64_t start, end, length;  // 32.32 positions
};

LoopBounds loop_bounds(const Sample* s) {
    const int64_t start = static_cast<int64_t>(s->loop_start) << 32;
    const int64_t length = static_cast<int64_t>(s->loop_length) << 32;
    return {start, start + length, length};
}

// Frames until the position reaches or passes the loop boundary in the
// playing direction when that is within frames, otherwise more than
// frames. At most one division per segment, none when a multiplication
// shows the boundary lies beyond the frames, and no test per frame.
int64_t frames_to_boundary(int64_t position, uint64_t step, int direction, const LoopBounds& loop, int32_t frames) {
    const int64_t distance = direction == kVoiceBackward ? position - loop.start : loop.end - position;
    if (distance <= 0) return 0;
    // ceil(distance / step) > frames exactly when distance > frames * step.
    if (static_cast<unsigned __int128>(distance) > static_cast<unsigned __int128>(step) * static_cast<uint32_t>(frames)) {
        return INT64_MAX;
    }
    return static_cast<int64_t>((static_cast<uint64_t>(distance) + step - 1) / step);
}

int64_t mix_settled(const MixSpan& span, MixerIsa isa) {
#if defined(__wasm_simd128__)
    static_cast<void>(isa);
    return mix_span_settled_wasm_simd128(span);
#else
    if (isa == MixerIsa::avx512 && mix_span_avx512_takes_step(span.step)) return mix_span_settled_avx512(span);
    if (isa != MixerIsa::portable) return mix_span_settled_avx2(span);
    return mix_span_settled_portable(span);
#endif
}

// Mixes a ramp segment and leaves the factors after its last frame in the span.
// The wide kernels are chosen as for settled spans.
int64_t mix_ramp(MixSpan& span, MixerIsa isa) {
    if (isa != MixerIsa::portable && ramp_sums_exact(span.left, static_cast<float>(span.delta_left), span.frames) &&
        ramp_sums_exact(span.right, static_cast<float>(span.delta_right), span.frames)) {
        const int64_t position = isa == MixerIsa::avx512 && mix_span_avx512_takes_step(span.step)
                                     ? mix_span_ramp_avx512(span)
                                     : mix_span_ramp_avx2(span);
        span.left += span.frames * span.delta_left;
        span.right += span.frames * span.delta_right;
        return position;
    }
    return mix_span_ramp_sequential(span);
}

// The factors mix_ramp leaves after a ramp segment, without its sound: the
// same choice between one product and the running sum, the running sum
// formed as mix_span_ramp_sequential forms it.
void ramp_without_sound(MixSpan& span, MixerIsa isa) {
    if (isa != MixerIsa::portable && ramp_sums_exact(span.left, static_cast<float>(span.delta_left), span.frames) &&
        ramp_sums_exact(span.right, static_cast<float>(span.delta_right), span.frames)) {
        span.left += span.frames * span.delta_left;
        span.right += span.frames * span.delta_right;
        return;
    }
    constexpr double kPointUnit = 0x1p-31, kPointScale = 0x1p31;
    double left = span.left * kPointUnit, right = span.right * kPointUnit;
    const double delta_left = span.delta_left * kPointUnit, delta_right = span.delta_right * kPointUnit;
    for (int32_t i = 0; i < span.frames; ++i) {
        left += delta_left;
        right += delta_right;
    }
    span.left = left * kPointScale;
    span.right = right * kPointScale;
}

int64_t advanced(int64_t position, int64_t step, int32_t frames) {
    return position + static_cast<int64_t>(static_cast<uint64_t>(step) * static_cast<uint64_t>(frames));
}

// Decides at the start of a segment whether a ramp runs; true when one does.
QF_INLINE bool prepare_ramp(Voice* v, const OutputGeometry& geometry) {
    if (v->ramp_remaining != 0 && v->gain_left == v->ramp_target_left && v->gain_right == v->ramp_target_right) {
        return true;
    }
    v->ramp_target_left = v->gain_left;
    v->ramp_target_right = v->gain_right;
    const int32_t diff_left = v->gain_left - v->level_left / 256;
    const int32_t diff_right = v->gain_right - v->level_right / 256;
    const float recip = geometry.ramp_recip;
    v->ramp_delta_left = diff_left ? static_cast<float>(diff_left) * (1.0f / 255.0f) * recip : 0.0f;
    v->ramp_delta_right = diff_right ? static_cast<float>(diff_right) * (1.0f / 255.0f) * recip : 0.0f;
    v->ramp_remaining = (diff_left || diff_right) ? geometry.ramp_frames : 0;
    return v->ramp_remaining != 0;
}

QF_INLINE void end_ramp_segment(Voice* v, int frames, double left, double right) {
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
QF_INLINE bool handle_boundary(Voice* v, int64_t* position, const LoopBounds& loop) {
    const uint8_t mode = v->sample->loop_mode;
    if (mode & kLoopForward) {
        if (*position >= loop.end) *position -= loop.length;
        // Only a step longer than the loop needs more than one pass back.
        if (*position >= loop.end) *position = loop.start + (*position - loop.start) % loop.length;
        return true;
    }
    if (mode & kLoopPingPong) {
        int64_t p = *position;
        // Two reflections move a position by twice the loop; a large step
        // can skip whole rounds of them at once.
        const int64_t round = 2 * loop.length;
        if (v->direction != kVoiceBackward && p - loop.end >= round) p -= (p - loop.end) / round * round;
        if (v->direction == kVoiceBackward && loop.start - p >= round) p += (loop.start - p) / round * round;
        bool at_end = v->direction != kVoiceBackward;
        while (true) {
            if (at_end) {
                p = 2 * loop.end - p - kOneUnit;
                v->direction = kVoiceBackward;
                if ((p >> 32) >= (loop.start >> 32)) break;
            } else {
                p = 2 * loop.start - p - kOneUnit;
                v->direction = kVoiceForward;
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

// The voices add into the left and right halves of the player's scratch,
// so the kernels need no shuffles to pair a frame's value with both sides.
void split_sides(std::vector<float>& sides, const float* area, int32_t frames, MixerIsa isa) {
    if (sides.size() < 2 * static_cast<size_t>(frames)) sides.resize(2 * static_cast<size_t>(frames));
    float* left = sides.data();
    float* right = left + frames;
    int32_t i = isa == MixerIsa::avx512 ? split_sides_avx512(area, left, right, frames)
                : isa == MixerIsa::avx2 ? split_sides_avx2(area, left, right, frames)
                                        : 0;
    for (; i < frames; ++i) {
        left[i] = area[2 * i];
        right[i] = area[2 * i + 1];
    }
}

void join_sides(const std::vector<float>& sides, float* area, int32_t frames, MixerIsa isa) {
    const float* left = sides.data();
    const float* right = left + frames;
    int32_t i = isa == MixerIsa::avx512 ? join_sides_avx512(left, right, area, frames)
                : isa == MixerIsa::avx2 ? join_sides_avx2(left, right, area, frames)
                                        : 0;
    for (; i < frames; ++i) {
        area[2 * i] = left[i];
        area[2 * i + 1] = right[i];
    }
}

// A voice faded to nothing adds exact zeros, so on a forward loop or none
// it only moves: the rest of the call in one step instead of a segment per
// loop pass. False when that shortcut does not apply.
QF_INLINE bool skip_silent_frames(Voice* v, int64_t* position, int32_t frames, const LoopBounds& loop) {
    constexpr uint64_t kLargestStep = uint64_t{1} << 40;
    constexpr int32_t kMostFrames = 1 << 20;  // with the step, keeps the sum inside 63 bits
    const uint8_t mode = v->sample->loop_mode;
    if (!(mode & kLoopForward) && (mode & kLoopPingPong)) return false;
    if (v->direction == kVoiceBackward || v->step > kLargestStep || frames > kMostFrames) return false;
    const int64_t end = *position + static_cast<int64_t>(v->step) * frames;
    if (end < loop.end) {
        *position = end;
    } else if (mode & kLoopForward) {
        *position = loop.start + (end - loop.start) % loop.length;
    } else {
        v->sample = nullptr;
        *position = 0;
    }
    return true;
}

// kAudible false moves the voice through the very same segments without
// reading its sample or writing any output.
template <bool kAudible>
void mix_voice(Voice* v, const OutputGeometry& geometry, float* out_left, float* out_right, int32_t frames,
               MixerIsa isa) {
    const Sample* sample = v->sample;
    // The loader never gives a sample without data a loop; should any reach
    // here regardless, it ends as a sample of length 0 does, unread.
    if (!sample->data) {
        v->sample = nullptr;
        v->position = 0;
        return;
    }
    const LoopBounds loop = loop_bounds(sample);
    auto position = static_cast<int64_t>(v->position);
    int32_t left_to_do = frames;
    while (left_to_do > 0) {
        const auto forward_step = static_cast<int64_t>(v->step);
        const int64_t step = v->direction == kVoiceBackward ? -forward_step : forward_step;
        const bool ramp = prepare_ramp(v, geometry);
        const bool silent = !ramp && v->gain_left == 0 && v->gain_right == 0;
        if (silent && skip_silent_frames(v, &position, left_to_do, loop)) break;
        int32_t n = left_to_do;
        bool on_boundary = false;
        const int64_t to_boundary = frames_to_boundary(position, v->step, v->direction, loop, n);
        if (to_boundary <= n) {
            n = static_cast<int32_t>(to_boundary);
            on_boundary = true;
        }
        if (ramp && v->ramp_remaining < n) {
            n = v->ramp_remaining;
            on_boundary = false;
        }
        if (n > 0) {
            MixSpan span{out_left, out_right, n, sample->data, int64_t{sample->length} + kTailFrames,
                         position, step, 0.0, 0.0, 0.0, 0.0};
            if (ramp) {
                span.left = v->level_left / kLevelScale;
                span.right = v->level_right / kLevelScale;
                span.delta_left = v->ramp_delta_left;
                span.delta_right = v->ramp_delta_right;
                if constexpr (kAudible) {
                    position = mix_ramp(span, isa);
                } else {
                    ramp_without_sound(span, isa);
                    position = advanced(position, step, n);
                }
                end_ramp_segment(v, n, span.left, span.right);
            } else if (silent || !kAudible) {
                position = advanced(position, step, n);
            } else {
                span.left = v->gain_left / 255.0;
                span.right = v->gain_right / 255.0;
                position = mix_settled(span, isa);
            }
        } else if (ramp) {
            end_ramp_segment(v, 0, 0, 0);
        }
        if constexpr (kAudible) {
            out_left += n;
            out_right += n;
        }
        left_to_do -= n;
        if (on_boundary && !handle_boundary(v, &position, loop)) return;
    }
    v->position = static_cast<uint64_t>(position);
}
}  // namespace

namespace {
// Voice i and its partner i + 32 play for channel i.
bool voice_muted(const PlayState* play, const Voice& v) {
    return (play->muted_channels >> (v.index % kVoiceBank) & 1u) != 0;
}
}  // namespace

void mixer_mix(PlayState* play, float* area, int32_t frames) {
    if (frames < 1 || !area || !play) return;
    const MixerIsa isa = mixer_active_isa();
    std::vector<float>& sides = play->mix_sides;
    split_sides(sides, area, frames, isa);
    for (Voice& v : play->voices) {
        if (!v.sample) continue;
        // A muted channel's voices move on exactly as if heard, so unmuting
        // later picks them up where a player that never muted has them.
        if (voice_muted(play, v)) {
            mix_voice<false>(&v, play->geometry, nullptr, nullptr, frames, isa);
        } else {
            mix_voice<true>(&v, play->geometry, sides.data(), sides.data() + frames, frames, isa);
        }
    }
    join_sides(sides, area, frames, isa);
}

void mixer_advance(PlayState* play, int32_t frames) {
    if (frames < 1 || !play) return;
    const MixerIsa isa = mixer_active_isa();
    for (Voice& v : play->voices) {
        if (v.sample) mix_voice<false>(&v, play->geometry, nullptr, nullptr, frames, isa);
    }
}


namespace {
// frexp's exponent, x = m * 2^e with 0.5 <= |m| < 1, read from the bits.
int binary_exponent(double x) {
    const auto biased = static_cast<int>(__builtin_bit_cast(uint64_t, x) >> 52 & 0x7FF);
    if (biased != 0) return biased - 1022;
    int exponent = 0;  // zero or subnormal
    std::frexp(x, &exponent);
    return exponent;
}

int binary_exponent(float x) {
    const auto biased = static_cast<int>(__builtin_bit_cast(uint32_t, x) >> 23 & 0xFF);
    if (biased != 0) return biased - 126;
    int exponent = 0;
    std::frexp(x, &exponent);
    return exponent;
}
}  // namespace

// No partial sum rounds when delta is a multiple of start's last mantissa
// bit and the sums never grow out of start's binade. Ramps from silence
// and ramps downward always qualify.
bool ramp_sums_exact(double start, float delta, int32_t frames) {
    if (delta == 0.0f || start == 0.0) return true;
    const int start_exponent = binary_exponent(start);
    // A float is a multiple of 2^(exponent - 24), a double of 2^(exponent - 53).
    if (binary_exponent(delta) - 24 < start_exponent - 53) return false;
    const double end = start + frames * static_cast<double>(delta);
    return end == 0.0 || binary_exponent(end) <= start_exponent;
}
