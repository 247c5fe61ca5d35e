/*
 * Stands in for the wave-out calls with a single pretend device. Every call except
 * waveOutGetPosition writes a line to the recording. The state the calls leave behind (open flag,
 * last written buffer, byte position, lost flag and query count) is read and steered through the
 * fake_waveout_ functions. fake_waveout_reset puts all of it back, and the position moves only
 * when a test sets or advances it.
 */
#include "platform/fake/fake_waveout.h"

#include <atomic>
#include <string>

#include "platform/fake/recording.h"
#include "platform/waveout.h"

struct WaveOutDevice {
    int serial;
};

namespace {
WaveOutDevice the_device{1};
bool fails = false;
bool is_open = false;
// The position, buffer, lost flag and query count are atomics, so they can be read and written
// from different threads without a data race.
std::atomic<uint32_t> position{0};
std::atomic<const int16_t*> buffer{nullptr};
std::atomic<bool> lost{false};
std::atomic<uint32_t> position_queries{0};

// Logs only whether a handle was given, never its address, so the recorded text does not depend on
// where the device lies in memory.
std::string handle_name(HWAVEOUT device) { return device ? "device" : "null"; }
}  // namespace

void fake_waveout_reset(bool open_fails) {
    fails = open_fails;
    is_open = false;
    position = 0;
    buffer = nullptr;
    lost = false;
    position_queries = 0;
}

void fake_waveout_lose_device() { lost = true; }
uint32_t fake_waveout_position_queries() { return position_queries.load(); }

void fake_waveout_set_position(uint32_t bytes) { position = bytes; }
void fake_waveout_advance(uint32_t bytes) { position.fetch_add(bytes); }
const int16_t* fake_waveout_buffer() { return buffer.load(); }
bool fake_waveout_open() { return is_open; }

// The open is logged before the failure check, so a refused open still shows in the recording with
// its sample rate, or 0 when format is null.
MMRESULT waveOutOpen(HWAVEOUT* device, UINT, const WAVEFORMATEX* format, size_t, size_t, DWORD) {
    recording_note("waveOutOpen(" + std::to_string(format ? format->nSamplesPerSec : 0) + ")");
    if (fails || !device) return MMSYSERR_BADDEVICEID;
    is_open = true;
    *device = &the_device;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT) {
    recording_note("waveOutPrepareHeader(" + handle_name(device) + ", " + std::to_string(header->dwBufferLength) +
                   ", " + std::to_string(header->dwFlags) + ")");
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT) {
    recording_note("waveOutWrite(" + handle_name(device) + ")");
    // Only the pointer to the caller's samples is kept, not a copy, so fake_waveout_buffer sees
    // that memory as the caller leaves it.
    buffer = reinterpret_cast<const int16_t*>(header->lpData);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT, MMTIME* time, UINT) {
    // Queries are counted even after the device is lost, and the handle is never looked at.
    position_queries.fetch_add(1);
    if (lost) return MMSYSERR_NODRIVER;
    time->wType = TIME_BYTES;
    time->u.cb = position.load();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT) {
    recording_note("waveOutUnprepareHeader(" + handle_name(device) + ")");
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device) {
    recording_note("waveOutReset(" + handle_name(device) + ")");
    if (!device) return MMSYSERR_INVALHANDLE;
    // Reset forgets the written buffer and rewinds to 0 but leaves the device open; only
    // waveOutClose clears is_open.
    buffer = nullptr;
    position = 0;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
    recording_note("waveOutClose(" + handle_name(device) + ")");
    if (!device) return MMSYSERR_INVALHANDLE;
    is_open = false;
    return MMSYSERR_NOERROR;
}
