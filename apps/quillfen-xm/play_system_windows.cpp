// play on WinMM wave-out and the Windows console. A feeding thread keeps a
// few buffers queued on the device and refills each one it hands back.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <conio.h>
#include <io.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "play_system.h"

namespace {
constexpr int kBuffers = 4;
constexpr size_t kBufferFrames = 2048;
}  // namespace

struct PlayAudio {
    qfxm_player* player = nullptr;
    HWAVEOUT device = nullptr;
    WAVEHDR headers[kBuffers]{};
    std::vector<int16_t> samples;
    std::mutex lock;
    std::atomic<bool> ended{false};
    std::atomic<bool> stopping{false};
    bool paused = true;
    std::thread feeder;
};

namespace {
void fill_and_queue(PlayAudio* audio, WAVEHDR* header) {
    auto* stereo = reinterpret_cast<int16_t*>(header->lpData);
    size_t got;
    {
        std::lock_guard<std::mutex> hold(audio->lock);
        got = qfxm_render_s16(audio->player, stereo, kBufferFrames);
    }
    if (got < kBufferFrames) std::memset(stereo + got * 2, 0, (kBufferFrames - got) * 4);
    waveOutWrite(audio->device, header, sizeof *header);
    // Only once the last buffer is queued: until waveOutWrite clears its
    // done mark, play_audio_ended would take it for played and stop early.
    if (got < kBufferFrames) audio->ended = true;
}

void feed(PlayAudio* audio) {
    for (WAVEHDR& header : audio->headers) fill_and_queue(audio, &header);
    while (!audio->stopping && !audio->ended) {
        for (WAVEHDR& header : audio->headers) {
            if (header.dwFlags & WHDR_DONE) fill_and_queue(audio, &header);
        }
        Sleep(5);
    }
}
}  // namespace

PlayAudio* play_audio_open(qfxm_player* player, unsigned rate, std::string* error) {
    auto* audio = new PlayAudio;
    audio->player = player;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = rate * 4;
    const MMRESULT result = waveOutOpen(&audio->device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
    if (result != MMSYSERR_NOERROR) {
        char text[MAXERRORLENGTH] = "";
        waveOutGetErrorTextA(result, text, sizeof text);
        *error = text;
        delete audio;
        return nullptr;
    }
    // Held paused until the caller starts it, as on other systems.
    waveOutPause(audio->device);
    audio->samples.assign(kBuffers * kBufferFrames * 2, 0);
    for (int i = 0; i < kBuffers; ++i) {
        WAVEHDR& header = audio->headers[i];
        header.lpData = reinterpret_cast<LPSTR>(audio->samples.data() + i * kBufferFrames * 2);
        header.dwBufferLength = kBufferFrames * 4;
        waveOutPrepareHeader(audio->device, &header, sizeof header);
    }
    audio->feeder = std::thread(feed, audio);
    return audio;
}

void play_audio_pause(PlayAudio* audio, bool paused) {
    audio->paused = paused;
    if (paused) {
        waveOutPause(audio->device);
    } else {
        waveOutRestart(audio->device);
    }
}
void play_audio_lock(PlayAudio* audio) { audio->lock.lock(); }
void play_audio_unlock(PlayAudio* audio) { audio->lock.unlock(); }

bool play_audio_ended(const PlayAudio* audio) {
    if (!audio->ended) return false;
    // Ended once the device has also played what was queued.
    for (const WAVEHDR& header : audio->headers) {
        if (!(header.dwFlags & WHDR_DONE)) return false;
    }
    return true;
}

void play_audio_swap(PlayAudio* audio, qfxm_player* player) {
    audio->stopping = true;
    audio->feeder.join();
    // What is still queued belongs to the song left: a song that ended by
    // itself has been played out already (ended waits for that), one left
    // by a key is cut as the key asks. The reset hands every buffer back.
    waveOutReset(audio->device);
    if (audio->paused) waveOutPause(audio->device);
    audio->player = player;
    audio->ended = false;
    audio->stopping = false;
    audio->feeder = std::thread(feed, audio);
}

void play_audio_close(PlayAudio* audio) {
    audio->stopping = true;
    audio->feeder.join();
    waveOutReset(audio->device);
    for (WAVEHDR& header : audio->headers) waveOutUnprepareHeader(audio->device, &header, sizeof header);
    waveOutClose(audio->device);
    delete audio;
}

struct PlayKeys {
    bool active = false;
};

PlayKeys* play_keys_open() { return new PlayKeys{_isatty(_fileno(stdin)) != 0}; }

PlayKey play_keys_next(PlayKeys* keys) {
    if (!keys->active || !_kbhit()) return {};
    const int key = _getch();
    // The arrows arrive as a prefix byte and then H, P, K or M: handed to
    // the decoder as the terminal's sequences.
    if (key == 0 || key == 0xE0) {
        const int code = _getch();
        const char letter = code == 'H' ? 'A' : code == 'P' ? 'B' : code == 'M' ? 'C' : code == 'K' ? 'D' : 0;
        const char sequence[3] = {27, '[', letter};
        PlayKey decoded;
        play_key_decode(sequence, 3, &decoded);
        return decoded;
    }
    const char byte = static_cast<char>(key);
    PlayKey decoded;
    play_key_decode(&byte, 1, &decoded);
    return decoded;
}

void play_keys_close(PlayKeys* keys) { delete keys; }

bool play_stderr_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

// The console draws the view when it takes the terminal's control sequences.
bool play_stdout_is_terminal() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!_isatty(_fileno(stdout)) || !GetConsoleMode(out, &mode)) return false;
    return SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void play_terminal_size(int* columns, int* lines) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return;
    *columns = info.srWindow.Right - info.srWindow.Left + 1;
    *lines = info.srWindow.Bottom - info.srWindow.Top + 1;
}
