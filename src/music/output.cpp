#include "music/output.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "music/channel.h"
#include "music/mixer.h"
#include "music/replay.h"
#include "platform/heap.h"
#include "platform/kernel.h"
#include "platform/waveout.h"

uint32_t output_rate = 44100;
int32_t block_frames = 884;
int32_t ring_frames = 88400;
float inv_rate = 1.0f / 44100.0f;
int32_t ramp_frames = 128;
float ramp_recip = 1.0f / 128.0f;

std::atomic<uint8_t> stop_request{0};
std::atomic<uint8_t> fill_busy{0};
std::atomic<uint8_t> thread_done{1};

namespace {
constexpr int32_t kRingLengthMs = 1000;

HWAVEOUT wave_out = nullptr;
WAVEHDR wave_header{};
int16_t* pcm_ring = nullptr;
void* mix_buffer_block = nullptr;
float* mix_buffer = nullptr;  // 16-byte aligned inside mix_buffer_block
BlockInfo* block_info_ring = nullptr;
Module* playing_module = nullptr;
std::atomic<int32_t> write_block{0};
std::atomic<int32_t> heard_block{0};
HANDLE mix_thread = nullptr;

WAVEFORMATEX wave_format(uint32_t rate) {
    return {WAVE_FORMAT_PCM, 2, rate, rate * 4, 4, 16, 0};
}

void allocate_play_buffers() {
    block_info_ring = static_cast<BlockInfo*>(mem_alloc_array(kBlockCount, sizeof(BlockInfo)));
    pcm_ring = static_cast<int16_t*>(mem_alloc_array(static_cast<size_t>(ring_frames), 4));
    mix_buffer_block = mem_alloc(static_cast<size_t>(ring_frames) * 8 + 256);
    const auto address = reinterpret_cast<uintptr_t>(mix_buffer_block);
    mix_buffer = reinterpret_cast<float*>((address + 15) & ~uintptr_t{15});
}

void release_mix_buffers() {
    mem_free(mix_buffer_block);
    mix_buffer_block = nullptr;
    mix_buffer = nullptr;
    mem_free(block_info_ring);
    block_info_ring = nullptr;
}

void advance_heard_block() { heard_block.store((heard_block.load() + 1) % kBlockCount); }

DWORD music_mix_thread(void*) {
    thread_done = 0;
    // The device's byte count is 32 bits and wraps after about 6 h 46 min at
    // 44100 Hz; following it by differences keeps the ring position steady.
    DWORD last_bytes = 0;
    uint64_t total_bytes = 0;
    while (stop_request == 0) {
        MMTIME time{TIME_BYTES, {0}};
        waveOutGetPosition(wave_out, &time, sizeof time);
        total_bytes += static_cast<DWORD>(time.u.cb - last_bytes);
        last_bytes = time.u.cb;
        const auto playing = static_cast<int32_t>((total_bytes / 4) % static_cast<uint64_t>(ring_frames) /
                                                  static_cast<uint64_t>(block_frames));
        while (playing != write_block) {
            fill_busy = 1;
            music_fill_block();
            advance_heard_block();
            fill_busy = 0;
        }
        Sleep(5);
    }
    thread_done = 1;
    return 0;
}

uint32_t query_block(Module* module, int field) {
    if (!module || !block_info_ring) return 0;
    const BlockInfo& info = block_info_ring[heard_block.load()];
    switch (field) {
        case 0: return info.order.load(std::memory_order_relaxed);
        case 1: return info.row.load(std::memory_order_relaxed);
        default: return static_cast<uint32_t>(info.time_ms.load(std::memory_order_relaxed));
    }
}
}  // namespace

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

bool music_open_output(uint32_t rate) {
    if (!music_file_callbacks_installed()) return false;
    music_close_output();
    if (rate < kMinOutputRate || rate > kMaxOutputRate) return false;
    output_rate = rate;
    const WAVEFORMATEX format = wave_format(rate);
    if (waveOutOpen(&wave_out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        wave_out = nullptr;
        return false;
    }
    output_set_geometry(rate);
    voice_table_reset();
    return true;
}

void music_close_output() {
    waveOutReset(wave_out);
    waveOutClose(wave_out);
    wave_out = nullptr;
    mem_free(pcm_ring);
    pcm_ring = nullptr;
}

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
    // Voices of an earlier song may still point at its freed samples.
    voice_table_reset();
    const int count = std::clamp<int>(m->channel_count, 0, kChannelCount);
    std::memset(channels, 0, sizeof(Channel) * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) channels[i].voice = &voice_table[i];
}

bool music_play(Module* module) {
    if (!module) return false;
    music_stop(module);
    // The device still loops the ring of an earlier play: reset it before
    // its buffer goes.
    if (pcm_ring) {
        waveOutReset(wave_out);
        mem_free(pcm_ring);
        pcm_ring = nullptr;
    }
    music_reset_play_state(module);
    playing_module = module;
    allocate_play_buffers();
    wave_header = {};
    wave_header.lpData = reinterpret_cast<char*>(pcm_ring);
    wave_header.dwBufferLength = static_cast<DWORD>(ring_frames) * 4;
    wave_header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    wave_header.dwLoops = 0xFFFFFFFFu;
    waveOutPrepareHeader(wave_out, &wave_header, sizeof wave_header);

    write_block = 0;
    heard_block = 0;
    do {
        music_fill_block();
    } while (write_block != 0);
    waveOutWrite(wave_out, &wave_header, sizeof wave_header);
    stop_request = 0;
    mix_thread = CreateThread(music_mix_thread, nullptr);
    SetThreadPriority(mix_thread, THREAD_PRIORITY_TIME_CRITICAL);
    return true;
}

bool music_stop(Module* module) {
    if (!module) return false;
    stop_request = 1;
    while (fill_busy != 0) {
    }
    if (mix_thread) {
        // Joining waits for the thread's end. Polling thread_done alone is
        // not enough: it is also 1 before a new thread first runs.
        CloseThread(mix_thread);
        mix_thread = nullptr;
    }
    if (wave_header.lpData) {
        waveOutUnprepareHeader(wave_out, &wave_header, sizeof wave_header);
        wave_header.dwFlags &= ~WHDR_PREPARED;
        wave_header.lpData = nullptr;
    }
    playing_module = nullptr;
    release_mix_buffers();
    return true;
}

void music_fill_block() {
    Module* m = playing_module;
    const int32_t w = write_block;
    float* area = mix_buffer + static_cast<size_t>(w) * block_frames * 2;
    std::memset(area, 0, sizeof(float) * 2 * static_cast<size_t>(block_frames));
    int32_t tick_left = m->tick_frames_left;
    int32_t done = 0;
    while (done < block_frames) {
        if (tick_left == 0) {
            m->on_tick(m);
            // Read after the call: a tempo change applies to this very tick.
            tick_left = m->frames_per_tick;
        }
        const int32_t n = std::min(tick_left, block_frames - done);
        mixer_mix(area + static_cast<size_t>(done) * 2, n);
        m->time_ms += static_cast<int32_t>(std::nearbyint(n * static_cast<double>(inv_rate) * 1000.0));
        done += n;
        tick_left -= n;
    }
    BlockInfo& info = block_info_ring[w];
    info.order.store(static_cast<uint8_t>(m->order), std::memory_order_relaxed);
    info.row.store(static_cast<uint8_t>(m->row), std::memory_order_relaxed);
    info.time_ms.store(m->time_ms, std::memory_order_relaxed);
    m->tick_frames_left = tick_left;
    mixer_to_pcm16(pcm_ring + static_cast<size_t>(w) * block_frames * 2, area, block_frames);
    write_block = (w + 1) % kBlockCount;
}

uint32_t music_get_order(Module* module) { return query_block(module, 0); }
uint32_t music_get_row(Module* module) { return query_block(module, 1); }
int32_t music_get_time(Module* module) { return static_cast<int32_t>(query_block(module, 2)); }

bool music_render_start(Module* module, uint32_t rate) {
    if (!module || rate < kMinOutputRate || rate > kMaxOutputRate || playing_module || pcm_ring) return false;
    output_set_geometry(rate);
    music_reset_play_state(module);
    playing_module = module;
    allocate_play_buffers();
    write_block = 0;
    heard_block = 0;
    return true;
}

const int16_t* music_render_block() {
    const int32_t w = write_block;
    music_fill_block();
    advance_heard_block();
    return pcm_ring + static_cast<size_t>(w) * block_frames * 2;
}

void music_render_stop() {
    release_mix_buffers();
    mem_free(pcm_ring);
    pcm_ring = nullptr;
    playing_module = nullptr;
}

const int16_t* music_pcm_ring() { return pcm_ring; }
int32_t music_write_block() { return write_block; }
int32_t music_heard_block() { return heard_block.load(); }
