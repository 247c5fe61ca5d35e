// The wave-out device on Web Audio: the looping buffer stays in the wasm
// memory, and its frames travel to an AudioWorklet (web/sound_worklet.js)
// one ring ahead of play, as a copy each time; the worklet's count of the
// frames it played is the position.
#include "platform/web/web_waveout.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/waveout_headers.h"

// clang-format off
EM_JS(int, web_sound_open, (unsigned rate), {
    const sound = Module.platform.sound;
    if (sound.rate() !== rate) return 0;
    return sound.open() ? 1 : 0;
});
EM_JS(void, web_sound_write, (const int16_t* frames, unsigned count), {
    Module.platform.sound.write(HEAP16, frames >> 1, count);
});
EM_JS(double, web_sound_played, (), { return Module.platform.sound.played; });
EM_JS(void, web_sound_reset, (), { Module.platform.sound.reset(); });
EM_JS(void, web_sound_pause, (int paused), { Module.platform.sound.pause(paused !== 0); });
EM_JS(void, web_sound_close, (), { Module.platform.sound.close(); });
// clang-format on

struct WaveOutDevice {
    const int16_t* ring = nullptr;
    uint64_t ring_frames = 0;
    uint64_t handed = 0;    // frames handed to the worklet since the buffer was written
    uint64_t reported = 0;  // the play position last reported, in frames
};

namespace {
WaveOutDevice* open_device = nullptr;

// Frames of the ring that a refill may still be busy with: the block that
// holds the reported position and the next (a ring holds 100 blocks).
uint64_t guard_frames(uint64_t ring_frames) { return ring_frames / 32; }

void hand_over(WaveOutDevice* device, uint64_t until) {
    while (device->handed < until) {
        const uint64_t at = device->handed % device->ring_frames;
        const uint64_t count = std::min(until - device->handed, device->ring_frames - at);
        web_sound_write(device->ring + 2 * at, static_cast<unsigned>(count));
        device->handed += count;
    }
}
}  // namespace

void web_waveout_flush() {
    WaveOutDevice* device = open_device;
    if (!device || !device->ring) return;
    hand_over(device, device->reported + device->ring_frames - guard_frames(device->ring_frames));
}

void web_waveout_pause(bool paused) {
    if (open_device) web_sound_pause(paused ? 1 : 0);
}

MMRESULT waveOutOpen(HWAVEOUT* device, UINT, const WAVEFORMATEX* format, size_t, size_t, DWORD) {
    if (!device || !format) return MMSYSERR_INVALPARAM;
    *device = nullptr;
    if (!waveout_format_is_stereo16(format)) return WAVERR_BADFORMAT;
    if (open_device || !web_sound_open(format->nSamplesPerSec)) return MMSYSERR_BADDEVICEID;
    open_device = new WaveOutDevice;
    *device = open_device;
    return MMSYSERR_NOERROR;
}

// The whole buffer was filled before the write: all of it goes over at once.
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT) {
    if (!device || !header || !header->lpData || header->dwBufferLength < 4) return MMSYSERR_INVALHANDLE;
    web_sound_reset();
    device->ring = reinterpret_cast<const int16_t*>(header->lpData);
    device->ring_frames = header->dwBufferLength / 4;
    device->handed = 0;
    device->reported = 0;
    hand_over(device, device->ring_frames);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT device, MMTIME* time, UINT) {
    if (!device || !time) return MMSYSERR_INVALHANDLE;
    // The worklet never plays what it was not handed, so the count cannot
    // pass what was handed over; after a reset it starts from 0 again.
    device->reported = std::min(static_cast<uint64_t>(web_sound_played()), device->handed);
    time->wType = TIME_BYTES;
    time->u.cb = static_cast<DWORD>(device->reported * 4);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device) {
    if (!device) return MMSYSERR_INVALHANDLE;
    web_sound_reset();
    device->ring = nullptr;
    device->ring_frames = 0;
    device->handed = 0;
    device->reported = 0;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
    if (!device) return MMSYSERR_INVALHANDLE;
    web_sound_close();
    if (open_device == device) open_device = nullptr;
    delete device;
    return MMSYSERR_NOERROR;
}
