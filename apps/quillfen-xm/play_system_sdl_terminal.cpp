// play on SDL audio and a POSIX terminal.
#include <SDL2/SDL.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "play_system.h"

struct PlayAudio {
    qfxm_player* player;
    SDL_AudioDeviceID device = 0;
    std::atomic<bool> ended{false};
};

namespace {
// SDL's audio thread pulls the song; the device lock keeps the main thread's
// calls on the player apart from it.
void fill_audio(void* context, Uint8* stream, int bytes) {
    auto* audio = static_cast<PlayAudio*>(context);
    const size_t frames = static_cast<size_t>(bytes) / 4;
    const size_t got = qfxm_render_s16(audio->player, reinterpret_cast<int16_t*>(stream), frames);
    if (got < frames) {
        std::memset(stream + got * 4, 0, (frames - got) * 4);
        audio->ended = true;
    }
}
}  // namespace

PlayAudio* play_audio_open(qfxm_player* player, unsigned rate, std::string* error) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    auto* audio = new PlayAudio{player};
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = fill_audio;
    want.userdata = audio;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) audio->device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (audio->device == 0) {
        *error = SDL_GetError();
        delete audio;
        SDL_Quit();
        return nullptr;
    }
    return audio;
}

void play_audio_pause(PlayAudio* audio, bool paused) { SDL_PauseAudioDevice(audio->device, paused ? 1 : 0); }
void play_audio_lock(PlayAudio* audio) { SDL_LockAudioDevice(audio->device); }
void play_audio_unlock(PlayAudio* audio) { SDL_UnlockAudioDevice(audio->device); }
bool play_audio_ended(const PlayAudio* audio) { return audio->ended; }

void play_audio_close(PlayAudio* audio) {
    SDL_CloseAudioDevice(audio->device);
    SDL_Quit();
    delete audio;
}

struct PlayKeys {
    bool active = false;
    termios saved{};
};

PlayKeys* play_keys_open() {
    auto* keys = new PlayKeys;
    keys->active = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &keys->saved) == 0;
    if (!keys->active) return keys;
    termios raw = keys->saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    return keys;
}

PlayKey play_keys_next(PlayKeys* keys) {
    if (!keys->active) return PlayKey::none;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    char bytes[8] = {};
    if (poll(&fd, 1, 0) <= 0) return PlayKey::none;
    const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
    if (got <= 0) return PlayKey::none;
    if (bytes[0] == 'q' || bytes[0] == 'Q') return PlayKey::quit;
    if (bytes[0] == ' ') return PlayKey::pause;
    // The arrows arrive as ESC [ D and ESC [ C.
    if (got >= 3 && bytes[0] == 27 && bytes[1] == '[') {
        if (bytes[2] == 'D') return PlayKey::back;
        if (bytes[2] == 'C') return PlayKey::forward;
    }
    return PlayKey::none;
}

void play_keys_close(PlayKeys* keys) {
    if (keys->active) tcsetattr(STDIN_FILENO, TCSANOW, &keys->saved);
    delete keys;
}

bool play_stderr_is_terminal() { return isatty(STDERR_FILENO); }
