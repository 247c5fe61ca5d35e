// Voice control: turns a channel's marked changes into the state of the
// voice it drives, and starts notes on the partner voice while the old one
// is still sounding, so the two cross-fade instead of clicking.
#include "music/voice.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "music/channel.h"
#include "music/modulators.h"
#include "music/play_state.h"
#include "music/tracker_rules.h"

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

void set_gains(Voice* v, bool tracker) {
    if (tracker) {
        tracker_voice_gains(v);
        return;
    }
    v->gain_left = (255 - v->panning) * v->volume / 255;
    v->gain_right = v->panning * v->volume / 255;
}

void update_volume(const Channel* c, const Module* m, Voice* v, bool tracker) {
    // The tracker profile's voices take a new global volume from the next tick.
    const int32_t global_volume = tracker ? m->tick_global_volume : m->global_volume;
    const int64_t product = static_cast<int64_t>(c->volume + c->volume_offset) * c->volume_envelope_value *
                            c->fadeout_volume * global_volume * 255;
    // Exact in a double; ties go to even (127.5 becomes 128).
    v->volume = static_cast<int32_t>(std::nearbyint(static_cast<double>(product) / 34359738368.0));
    set_gains(v, tracker);
}

void update_panning(const Channel* c, Voice* v, bool tracker) {
    const int32_t base = c->panning;
    if (tracker) {
        v->panning = tracker_voice_panning(base, c->panning_envelope_value);
    } else {
        const int32_t depth = (128 - std::abs(base - 128)) / 32;
        int32_t p = base + depth * (c->panning_envelope_value - 32);
        if (p < 0) p = 0;
        if (p > 255) p = 255;
        v->panning = p;
    }
    set_gains(v, tracker);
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

void update_pitch(const Channel* c, const Module* m, Voice* v, bool tracker) {
    int64_t f;
    if (tracker) {
        const int32_t period = tracker_output_period(m, c);
        f = (m->flags & kSongLinearFrequencyTable) ? linear_frequency(&m->play->frequencies, period, 0)
                                                   : tracker_amiga_frequency(period);
    } else if (m->flags & kSongLinearFrequencyTable) {
        f = linear_frequency(&m->play->frequencies, c->period, c->period_offset);
    } else {
        // 14317056, not 8363 * 1712, as the player has always used.
        f = 14317056 / (static_cast<int64_t>(c->period) + c->period_offset);
    }
    if (f < 100) f = 100;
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

void voice_update(Channel* channel, Sample* sample, Module* module) {
    Voice* v = channel->voice;
    const bool tracker = profile_is_tracker(module->profile);
    if (tracker) {
        if (tracker_output_period(module, channel) == 0) channel->update_flags &= ~kUpdatePitch;
        if (module->global_volume_changed) channel->update_flags |= kUpdateVolume;
    } else if (static_cast<int64_t>(channel->period) + channel->period_offset == 0) {
        channel->update_flags &= ~kUpdatePitch;
    }
    const uint8_t flags = channel->update_flags;
    if (flags & kUpdateTrigger) v = start_note(channel, v, sample, module->play->voices);
    // A note stopped by its sample offset: the old one fades out on its own
    // voice and the channel goes on with a silent one.
    if (flags & kUpdateStop) {
        v = start_note(channel, v, &empty_sample, module->play->voices);
        v->sample = nullptr;
    }
    if (flags & kUpdateVolume) update_volume(channel, module, v, tracker);
    if (flags & kUpdatePanning) update_panning(channel, v, tracker);
    if (flags & kUpdatePitch) update_pitch(channel, module, v, tracker);
    if (flags & kUpdateRewind) {
        v->position = 0;
        v->start_offset = 0;
    }
}
