// Voice control: turns a channel's marked changes into the state of the
// voice it drives, and starts notes on the partner voice while the old one
// is still sounding, so the two cross-fade instead of clicking.
#include "music/voice.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "music/channel.h"
#include "music/modulators.h"
#include "music/output.h"

Voice voice_table[kVoiceCount];

namespace {
Voice* start_note(Channel* channel, Voice* v, Sample* sample) {
    if (v->sample) {
        const int32_t partner_index = v->index < 32 ? v->index + 32 : v->index - 32;
        Voice* partner = &voice_table[partner_index];
        *partner = *v;
        partner->index = partner_index;
        // The old note fades out over one ramp on its own voice.
        v->volume = 0;
        v->gain_left = 0;
        v->gain_right = 0;
        channel->voice = partner;
        v = partner;
    }
    v->sample = sample;
    if (v->start_offset >= sample->loop_start + sample->loop_length) v->start_offset = 0;
    v->position = static_cast<uint64_t>(v->start_offset) << 32;
    v->direction = 1;
    v->start_offset = 0;
    v->level_left = 0;
    v->level_right = 0;
    v->ramp_remaining = 0;
    return v;
}

void set_gains(Voice* v) {
    v->gain_left = (255 - v->panning) * v->volume / 255;
    v->gain_right = v->panning * v->volume / 255;
}

void update_volume(const Channel* c, const Module* m, Voice* v) {
    const int64_t product = static_cast<int64_t>(c->volume + c->volume_offset) * c->volume_envelope_value *
                            c->fadeout_volume * m->global_volume * 255;
    // Exact in a double; ties go to even (127.5 becomes 128).
    v->volume = static_cast<int32_t>(std::nearbyint(static_cast<double>(product) / 34359738368.0));
    set_gains(v);
}

void update_panning(const Channel* c, Voice* v) {
    const int32_t base = c->panning;
    const int32_t depth = (128 - std::abs(base - 128)) / 32;
    int32_t p = base + depth * (c->panning_envelope_value - 32);
    if (p < 0) p = 0;
    if (p > 255) p = 255;
    v->panning = p;
    set_gains(v);
}

int64_t linear_frequency_of(int32_t semitone_64ths) {
    const float x = static_cast<float>(semitone_64ths) * (1.0f / 768.0f);
    const float f = 8363.0f * pow_f(2.0f, x);
    // Far beyond hearing either way; kept inside the integer range.
    if (!(f < 2147483647.0f)) return INT32_MAX;
    return static_cast<int64_t>(std::nearbyint(f));
}

// pow_f follows the x87's extended-precision path and costs more than the
// rest of a channel's tick, while vibrato and slides bring the same pitches
// back tick after tick. Results are kept by argument in a direct-mapped
// table; a slot holds a tag (bit 31 set, then the argument) above the
// frequency, so a racing reader sees a whole entry or a miss.
constexpr int32_t kCachedArguments = 1 << 20;
constexpr uint32_t kFrequencySlots = 4096;
std::atomic<uint64_t> frequency_cache[kFrequencySlots];

int64_t linear_frequency(int32_t period, int32_t period_offset) {
    const int32_t argument = 4608 - period + period_offset;
    if (argument <= -kCachedArguments || argument >= kCachedArguments) return linear_frequency_of(argument);
    const auto tag = static_cast<uint64_t>(argument + kCachedArguments) | uint64_t{1} << 31;
    std::atomic<uint64_t>& slot = frequency_cache[tag % kFrequencySlots];
    const uint64_t entry = slot.load(std::memory_order_relaxed);
    if (entry >> 32 == tag) return static_cast<int64_t>(entry & 0xFFFFFFFF);
    const int64_t frequency = linear_frequency_of(argument);
    slot.store(tag << 32 | static_cast<uint64_t>(frequency), std::memory_order_relaxed);
    return frequency;
}

void update_pitch(const Channel* c, const Module* m, Voice* v) {
    int64_t f;
    if (m->flags & 1) {
        f = linear_frequency(c->period, c->period_offset);
    } else {
        // 14317056, not 8363 * 1712, as the player has always used.
        f = 14317056 / (static_cast<int64_t>(c->period) + c->period_offset);
    }
    if (f < 100) f = 100;
    const uint64_t rate = output_rate;
    const uint64_t frequency = static_cast<uint64_t>(f);
    v->step = ((frequency / rate) << 32) | (((frequency % rate) << 32) / rate);
}
}  // namespace

void voice_table_reset() {
    std::memset(voice_table, 0, sizeof voice_table);
    for (int i = 0; i < kVoiceCount; ++i) {
        voice_table[i].index = i;
        voice_table[i].step = uint64_t{1} << 32;
    }
}

void voice_update(Channel* channel, Sample* sample, Module* module) {
    Voice* v = channel->voice;
    if (static_cast<int64_t>(channel->period) + channel->period_offset == 0) channel->update_flags &= ~kUpdatePitch;
    const uint8_t flags = channel->update_flags;
    if (flags & kUpdateTrigger) v = start_note(channel, v, sample);
    if (flags & kUpdateVolume) update_volume(channel, module, v);
    if (flags & kUpdatePanning) update_panning(channel, v);
    if (flags & kUpdatePitch) update_pitch(channel, module, v);
    if (flags & kUpdateRewind) {
        v->position = 0;
        v->start_offset = 0;
    }
}
