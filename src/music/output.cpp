#include "music/output.h"

#include "music/block_fill.h"
#include "music/channel.h"
#include "music/play_state.h"
#include "platform/heap.h"
#include "platform/kernel.h"
#include "platform/waveout.h"

std::atomic<uint8_t> stop_request{0};
std::atomic<uint8_t> fill_busy{0};
std::atomic<uint8_t> thread_done{1};

namespace {
// The one wave-out device and what plays on it.
OutputGeometry device_geometry = output_geometry(44100);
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

void release_mix_buffers() {
    mem_free(mix_buffer_block);
    mix_buffer_block = nullptr;
    mix_buffer = nullptr;
    mem_free(block_info_ring);
    block_info_ring = nullptr;
}

// False, with none of them kept, when memory runs out.
bool allocate_play_buffers() {
    const int32_t ring_frames = device_geometry.ring_frames;
    block_info_ring = static_cast<BlockInfo*>(mem_alloc_array(kBlockCount, sizeof(BlockInfo)));
    pcm_ring = static_cast<int16_t*>(mem_alloc_array(static_cast<size_t>(ring_frames), 4));
    mix_buffer_block = mem_alloc(static_cast<size_t>(ring_frames) * 8 + 256);
    if (!block_info_ring || !pcm_ring || !mix_buffer_block) {
        release_mix_buffers();
        mem_free(pcm_ring);
        pcm_ring = nullptr;
        return false;
    }
    const auto address = reinterpret_cast<uintptr_t>(mix_buffer_block);
    mix_buffer = reinterpret_cast<float*>((address + 15) & ~uintptr_t{15});
    return true;
}

void advance_heard_block() { heard_block.store((heard_block.load() + 1) % kBlockCount); }

DWORD music_mix_thread(void*) {
    thread_done = 0;
    const auto ring_frames = static_cast<uint64_t>(device_geometry.ring_frames);
    const auto block_frames = static_cast<uint64_t>(device_geometry.block_frames);
    // The device's byte count is 32 bits and wraps after about 6 h 46 min at
    // 44100 Hz; following it by differences keeps the ring position steady.
    DWORD last_bytes = 0;
    uint64_t total_bytes = 0;
    while (stop_request == 0) {
        MMTIME time{TIME_BYTES, {0}};
        // A device that went away answers with an error and no position:
        // taken as 0, it would look like a jump across most of the ring.
        if (waveOutGetPosition(wave_out, &time, sizeof time) != MMSYSERR_NOERROR) {
            Sleep(5);
            continue;
        }
        total_bytes += static_cast<DWORD>(time.u.cb - last_bytes);
        last_bytes = time.u.cb;
        const auto playing = static_cast<int32_t>((total_bytes / 4) % ring_frames / block_frames);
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

// What a position query reads from the heard block's record.
enum class BlockField { order, row, time_ms };

uint32_t query_block(Module* module, BlockField field) {
    if (!module || !block_info_ring) return 0;
    const BlockInfo& info = block_info_ring[heard_block.load()];
    switch (field) {
        case BlockField::order: return info.order.load(std::memory_order_relaxed);
        case BlockField::row: return info.row.load(std::memory_order_relaxed);
        default: return static_cast<uint32_t>(info.time_ms.load(std::memory_order_relaxed));
    }
}
}  // namespace

const OutputGeometry& music_device_geometry() { return device_geometry; }

bool music_open_output(uint32_t rate) {
    if (!music_file_callbacks_installed()) return false;
    music_close_output();
    if (rate < kMinOutputRate || rate > kMaxOutputRate) return false;
    device_geometry.rate = rate;
    const WAVEFORMATEX format = wave_format(rate);
    if (waveOutOpen(&wave_out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        wave_out = nullptr;
        return false;
    }
    device_geometry = output_geometry(rate);
    return true;
}

void music_close_output() {
    waveOutReset(wave_out);
    waveOutClose(wave_out);
    wave_out = nullptr;
    mem_free(pcm_ring);
    pcm_ring = nullptr;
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
    module->play->geometry = device_geometry;
    music_reset_play_state(module);
    if (!allocate_play_buffers()) return false;
    playing_module = module;
    wave_header = {};
    wave_header.lpData = reinterpret_cast<char*>(pcm_ring);
    wave_header.dwBufferLength = static_cast<DWORD>(device_geometry.ring_frames) * 4;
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
    // Another song may be on the device; this one has nothing to stop.
    if (playing_module && playing_module != module) return true;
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
    const int32_t w = write_block;
    const size_t offset = static_cast<size_t>(w) * device_geometry.block_frames * 2;
    music_fill_block_into(playing_module, mix_buffer + offset, pcm_ring + offset, &block_info_ring[w]);
    write_block = (w + 1) % kBlockCount;
}

bool music_free(Module* module) {
    if (!module) return false;
    music_stop(module);
    return music_release(module);
}

uint32_t music_get_order(Module* module) { return query_block(module, BlockField::order); }
uint32_t music_get_row(Module* module) { return query_block(module, BlockField::row); }
int32_t music_get_time(Module* module) { return static_cast<int32_t>(query_block(module, BlockField::time_ms)); }

const int16_t* music_pcm_ring() { return pcm_ring; }
int32_t music_write_block() { return write_block; }
int32_t music_heard_block() { return heard_block.load(); }
