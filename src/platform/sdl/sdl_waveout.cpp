// The wave-out device on SDL2 audio: the callback plays the one looping
// buffer from its first frame, over and over, and counts the bytes played.
#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>

#include "platform/waveout_headers.h"

struct WaveOutDevice {
    SDL_AudioDeviceID id = 0;
    // Guarded by the audio device lock.
    const uint8_t* buffer = nullptr;
    uint32_t length = 0;
    uint32_t read_offset = 0;
    std::atomic<uint64_t> played{0};
};

namespace {
void play_loop(void* user, Uint8* stream, int length) {
    auto* device = static_cast<WaveOutDevice*>(user);
    if (!device->buffer || device->length == 0) {
        // Silence until a buffer is written; the position stays put.
        std::memset(stream, 0, static_cast<size_t>(length));
        return;
    }
    auto remaining = static_cast<uint32_t>(length);
    while (remaining > 0) {
        const uint32_t chunk = std::min(remaining, device->length - device->read_offset);
        std::memcpy(stream, device->buffer + device->read_offset, chunk);
        stream += chunk;
        remaining -= chunk;
        device->read_offset = (device->read_offset + chunk) % device->length;
    }
    device->played.fetch_add(static_cast<uint64_t>(length));
}
}  // namespace

MMRESULT waveOutOpen(HWAVEOUT* device, UINT, const WAVEFORMATEX* format, size_t, size_t, DWORD) {
    if (!device || !format) return MMSYSERR_INVALPARAM;
    *device = nullptr;
    if (!waveout_format_is_stereo16(format)) return WAVERR_BADFORMAT;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return MMSYSERR_BADDEVICEID;
    }
    auto* created = new WaveOutDevice;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format->nSamplesPerSec);
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    want.callback = play_loop;
    want.userdata = created;
    created->id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (created->id == 0) {
        delete created;
        return MMSYSERR_BADDEVICEID;
    }
    SDL_PauseAudioDevice(created->id, 0);
    *device = created;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT) {
    if (!device || !header || !header->lpData) return MMSYSERR_INVALHANDLE;
    SDL_LockAudioDevice(device->id);
    device->buffer = reinterpret_cast<const uint8_t*>(header->lpData);
    device->length = header->dwBufferLength & ~3u;
    device->read_offset = 0;
    SDL_UnlockAudioDevice(device->id);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT device, MMTIME* time, UINT) {
    if (!device || !time) return MMSYSERR_INVALHANDLE;
    time->wType = TIME_BYTES;
    time->u.cb = static_cast<DWORD>(device->played.load());
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device) {
    if (!device) return MMSYSERR_INVALHANDLE;
    SDL_LockAudioDevice(device->id);
    device->buffer = nullptr;
    device->length = 0;
    device->read_offset = 0;
    device->played = 0;
    SDL_UnlockAudioDevice(device->id);
    return MMSYSERR_NOERROR;
}

namespace {
// Closing waits for SDL's audio thread, which a sound sink that stopped
// taking data can hold forever inside its write. The close runs on a
// thread of its own; when it has not finished soon, the caller goes on
// (the process is shutting down) and the closing thread finishes or dies
// with the process.
constexpr Uint32 kCloseWaitMs = 500;

struct Closing {
    WaveOutDevice* device;
    SDL_atomic_t done;
};

int close_device(void* data) {
    auto* closing = static_cast<Closing*>(data);
    SDL_CloseAudioDevice(closing->device->id);
    delete closing->device;
    // Whoever sees the other side finished frees the record.
    if (SDL_AtomicCAS(&closing->done, 0, 1)) return 0;
    delete closing;
    return 0;
}
}  // namespace

MMRESULT waveOutClose(HWAVEOUT device) {
    if (!device) return MMSYSERR_INVALHANDLE;
    auto* closing = new Closing{device, {0}};
    SDL_Thread* thread = SDL_CreateThread(close_device, "waveout-close", closing);
    if (!thread) {
        delete closing;
        SDL_CloseAudioDevice(device->id);
        delete device;
        return MMSYSERR_NOERROR;
    }
    SDL_DetachThread(thread);
    for (Uint32 waited = 0; waited < kCloseWaitMs && SDL_AtomicGet(&closing->done) == 0; waited += 5) SDL_Delay(5);
    if (!SDL_AtomicCAS(&closing->done, 0, 2)) delete closing;  // it finished: ours to free
    return MMSYSERR_NOERROR;
}
