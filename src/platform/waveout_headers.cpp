#include "platform/waveout_headers.h"

bool waveout_format_is_stereo16(const WAVEFORMATEX* format) {
    return format->wFormatTag == WAVE_FORMAT_PCM && format->nChannels == 2 && format->wBitsPerSample == 16;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT) {
    if (!device || !header) return MMSYSERR_INVALHANDLE;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

// The device goes on playing the buffer; only a reset stops it.
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT) {
    if (!device || !header) return MMSYSERR_INVALHANDLE;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}
