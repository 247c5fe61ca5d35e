// A wave-out device with the shape of the WinMM calls the player makes: one
// looping buffer of 16-bit stereo frames, played from its first frame over
// and over until reset, and a byte position that keeps growing across loops
// (a 32-bit count that wraps after 4 GiB).
#pragma once
#if defined(_WIN32)
#include "platform/win_types.h"

#include <mmsystem.h>
#else
#include <cstddef>

#include "platform/win_types.h"

struct WaveOutDevice;
using HWAVEOUT = WaveOutDevice*;
using MMRESULT = UINT;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;
constexpr DWORD CALLBACK_NULL = 0;
constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr DWORD WHDR_PREPARED = 2;
constexpr DWORD WHDR_BEGINLOOP = 4;
constexpr DWORD WHDR_ENDLOOP = 8;
constexpr UINT TIME_BYTES = 4;

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

struct WAVEHDR {
    char* lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    size_t dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
};

struct MMTIME {
    UINT wType;
    union {
        DWORD cb;
        DWORD sample;
    } u;
};

MMRESULT waveOutOpen(HWAVEOUT* device, UINT device_id, const WAVEFORMATEX* format, size_t callback,
                     size_t instance, DWORD flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT header_size);
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT header_size);
MMRESULT waveOutGetPosition(HWAVEOUT device, MMTIME* time, UINT time_size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT header_size);
MMRESULT waveOutReset(HWAVEOUT device);
MMRESULT waveOutClose(HWAVEOUT device);
#endif
