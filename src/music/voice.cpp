// Voice control: turns a channel's marked changes into the state of the
// voice it drives, and starts notes on the partner voice while the old one
// is still sounding, so the two cross-fade instead of clicking.
#include "music/voice.h"

#include <cmath>
#include <cstring>

#include "music/channel.h"
#include "music/modulators.h"
#include "music/play_state.h"

namespace {
Voice* start_note(Channel* channel, Voice* v, Sample* sample, Voice* voices) {
    if (v->sample) {
        const int32_t partner_index = v->index < 32 ? v->index + 32 : v->index - 32;
        Voice* partner = &voices[partner_index];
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
    v->direction = kVoiceForward;
    v->start_offset = 0;
    v->level_left = 0;
    v->level_right = 0;
    v->ramp_remaining = 0;
    return v;
}

void update_volume(const Channel* c, const Module* m, Voice* v, const VoiceRules& rules) {
    const int64_t product = static_cast<int64_t>(c->volume + c->volume_offset) * c->volume_envelope_value *
                            c->fadeout_volume * rules.global_volume(m) * 255;
    // Exact in a double; ties go to even (127.5 becomes 128).
    v->volume = static_cast<int32_t>(std::nearbyint(static_cast<double>(product) / 34359738368.0));
    rules.gains(v);
}

void update_panning(const Channel* c, Voice* v, const VoiceRules& rules) {
    v->panning = rules.panning(c->panning, c->panning_envelope_value);
    rules.gains(v);
}

int64_t linear_frequency_of(int32_t semitone_64ths) {
    const float x = static_cast<float>(semitone_64ths) * (1.0f / 768.0f);
    const float f = 8363.0f * pow_f(2.0f, x);
    // Far beyond hearing either way; kept inside the integer range.
    if (!(f < 2147483647.0f)) return INT32_MAX;
    return static_cast<int64_t>(std::nearbyint(f));
}

int64_t linear_frequency(FrequencyCache* cache, int32_t period, int32_t period_offset) {
    constexpr int32_t kCachedArguments = 1 << 20;
    const int32_t argument = 4608 - period + period_offset;
    if (argument <= -kCachedArguments || argument >= kCachedArguments) return linear_frequency_of(argument);
    const auto tag = static_cast<uint64_t>(argument + kCachedArguments) | uint64_t{1} << 31;
    uint64_t& slot = cache->slots[tag % kFrequencySlots];
    if (slot >> 32 == tag) return static_cast<int64_t>(slot & 0xFFFFFFFF);
    const int64_t frequency = linear_frequency_of(argument);
    slot = tag << 32 | static_cast<uint64_t>(frequency);
    return frequency;
}

void update_pitch(const Channel* c, const Module* m, Voice* v, const VoiceRules& rules) {
    const int64_t f = rules.frequency(m, c);
    const uint64_t rate = m->play->geometry.rate;
    const uint64_t frequency = static_cast<uint64_t>(f);
    v->step = ((frequency / rate) << 32) | (((frequency % rate) << 32) / rate);
}
}  // namespace

void voice_table_reset(Voice* voices) {
    std::memset(voices, 0, sizeof(Voice) * kVoiceCount);
    for (int i = 0; i < kVoiceCount; ++i) {
        voices[i].index = i;
        voices[i].step = uint64_t{1} << 32;
    }
}

int64_t voice_linear_frequency(const Module* module, int32_t period, int32_t period_offset) {
    return linear_frequency(&module->play->frequencies, period, period_offset);
}

void voice_update(Channel* channel, Sample* sample, Module* module, const VoiceRules& rules) {
    Voice* v = channel->voice;
    rules.check_updates(channel, module);
    const uint8_t flags = channel->update_flags;
    if (flags & kUpdateTrigger) v = start_note(channel, v, sample, module->play->voices);
    // A note stopped by its sample offset: the old one fades out on its own
    // voice and the channel goes on with a silent one.
    if (flags & kUpdateStop) {
        v = start_note(channel, v, &empty_sample, module->play->voices);
        v->sample = nullptr;
    }
    if (flags & kUpdateVolume) update_volume(channel, module, v, rules);
    if (flags & kUpdatePanning) update_panning(channel, v, rules);
    if (flags & kUpdatePitch) update_pitch(channel, module, v, rules);
    if (flags & kUpdateRewind) {
        v->position = 0;
        v->start_offset = 0;
    }
}
