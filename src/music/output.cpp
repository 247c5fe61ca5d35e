#include "music/output.h"

#include <algorithm>
#include <cstring>

#include "music/replay.h"

std::atomic<uint8_t> fill_busy{0};

uint32_t output_rate = 44100;
int32_t block_frames = 884;
int32_t ring_frames = 88400;
float inv_rate = 1.0f / 44100.0f;
int32_t ramp_frames = 128;
float ramp_recip = 1.0f / 128.0f;

namespace {
constexpr int32_t kRingLengthMs = 1000;
}

void output_set_geometry(uint32_t rate) {
    output_rate = rate;
    inv_rate = 1.0f / static_cast<float>(rate);
    block_frames = ((static_cast<int32_t>(rate) * 20 / 1000) + 3) & ~3;
    ring_frames = (kRingLengthMs / 20) * block_frames * 2;
    ramp_frames = static_cast<int32_t>(static_cast<uint64_t>(rate) * 128 / 44100);
    // Below 345 Hz the formula gives 0, and a ramp cannot be 0 frames long.
    if (ramp_frames < 1) ramp_frames = 1;
    ramp_recip = 1.0f / static_cast<float>(ramp_frames);
}

bool music_stop(Module* module) { return module != nullptr; }

void music_reset_play_state(Module* m) {
    m->global_volume = m->initial_global_volume;
    m->next_order = -1;
    m->next_row = -1;
    m->speed = m->default_speed;
    m->row = 0;
    m->order = 0;
    m->tick_frames_left = 0;
    m->tick = 0;
    m->pattern_delay = 0;
    m->time_ms = 0;
    replay_set_bpm(m, m->default_bpm);
    const int count = std::clamp<int>(m->channel_count, 0, kChannelCount);
    std::memset(channels, 0, sizeof(Channel) * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) channels[i].voice = &voice_table[i];
}
