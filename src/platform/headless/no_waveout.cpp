// No sound device: offline runs render the song without one.
#include "platform/waveout.h"

// Opening always fails with a null handle, so callers take their no-sound path; any other call,
// given a handle, reports it invalid.
MMRESULT waveOutOpen(HWAVEOUT* device, UINT, const WAVEFORMATEX*, size_t, size_t, DWORD) {
    if (device) *device = nullptr;
    return MMSYSERR_BADDEVICEID;
}
MMRESULT waveOutPrepareHeader(HWAVEOUT, WAVEHDR*, UINT) { return MMSYSERR_INVALHANDLE; }
MMRESULT waveOutWrite(HWAVEOUT, WAVEHDR*, UINT) { return MMSYSERR_INVALHANDLE; }
MMRESULT waveOutGetPosition(HWAVEOUT, MMTIME*, UINT) { return MMSYSERR_INVALHANDLE; }
MMRESULT waveOutUnprepareHeader(HWAVEOUT, WAVEHDR*, UINT) { return MMSYSERR_INVALHANDLE; }
MMRESULT waveOutReset(HWAVEOUT) { return MMSYSERR_INVALHANDLE; }
MMRESULT waveOutClose(HWAVEOUT) { return MMSYSERR_INVALHANDLE; }
