#include "music/block_fill.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>

#include "music/block_info.h"
#include "music/mixer.h"
#include "music/play_snapshot.h"
#include "music/play_state.h"
#include "music/replay.h"
#include "music/rules/rule_set.h"

void music_set_rate(Module* module, uint32_t rate) { module->play->geometry = output_geometry(rate); }

void music_reset_play_state(Module* m) {
    PlayState* play = m->play;
    // Everything playing changes that a fresh start must not see.
    m->global_volume = m->initial_global_volume;
    m->global_volume_slide = 0;
    m->break_row = 0;
    m->fine_pattern_delay = 0;
    m->turn_global_volume = m->global_volume;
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
    voice_table_reset(play->voices);
    const int count = std::clamp<int>(m->channel_count, 0, kChannelCount);
    std::memset(play->channels, 0, sizeof(Channel) * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) play->channels[i].voice = &play->voices[i];
    play->loop_jump_row = -1;
    play->jump_mark = false;
    music_set_sample_finetunes(m, play->loaded_finetunes);
    if (m->rules && m->rules->song_start) m->rules->song_start(m);
}

namespace {
// One block: ticks and mixing (or, without an area, the voices moved on as
// mixing would move them), pieces cut at the same frames either way.
int32_t run_block(Module* m, float* area, FillStop stop, void* stop_context) {
    PlayState* play = m->play;
    const int32_t block_frames = play->geometry.block_frames;
    if (area) std::memset(area, 0, sizeof(float) * 2 * static_cast<size_t>(block_frames));
    int32_t tick_left = m->tick_frames_left;
    int32_t done = 0;
    while (done < block_frames) {
        if (tick_left == 0) {
            if (stop && stop(m, stop_context)) break;
            m->on_tick(m);
            // Read after the call: a tempo change applies to this very tick.
            tick_left = m->frames_per_tick;
        }
        const int32_t n = std::min(tick_left, block_frames - done);
        if (area) {
            mixer_mix(play, area + static_cast<size_t>(done) * 2, n);
        } else {
            mixer_advance(play, n);
        }
        // The song time holds at its largest value (after 24.8 days of
        // endless play) rather than wrapping into the negative.
        const auto ms = static_cast<int32_t>(std::nearbyint(n * static_cast<double>(play->geometry.inv_rate) * 1000.0));
        m->time_ms = m->time_ms > INT32_MAX - ms ? INT32_MAX : m->time_ms + ms;
        done += n;
        tick_left -= n;
    }
    m->tick_frames_left = tick_left;
    return done;
}
}  // namespace

int32_t music_fill_block_into(Module* m, float* area, int16_t* pcm, BlockInfo* info, FillStop stop,
                              void* stop_context) {
    const int32_t done = run_block(m, area, stop, stop_context);
    if (info) {
        info->order.store(static_cast<uint8_t>(m->order), std::memory_order_relaxed);
        info->row.store(static_cast<uint8_t>(m->row), std::memory_order_relaxed);
        info->time_ms.store(m->time_ms, std::memory_order_relaxed);
    }
    mixer_to_pcm16(pcm, area, done);
    return done;
}

int32_t music_advance_block(Module* m, FillStop stop, void* stop_context) {
    return run_block(m, nullptr, stop, stop_context);
}
