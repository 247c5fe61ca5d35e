// play on SDL audio and a POSIX terminal. SDL is opened only when play
// starts: info and render would otherwise spend most of their time having
// the dynamic linker load SDL and everything it depends on.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "play_system.h"

namespace {
// The SDL calls play makes, from the library opened at run time.
struct SdlCalls {
    void* library = nullptr;
    decltype(&SDL_SetHint) set_hint = nullptr;
    decltype(&SDL_InitSubSystem) init_subsystem = nullptr;
    decltype(&SDL_OpenAudioDevice) open_audio_device = nullptr;
    decltype(&SDL_GetError) get_error = nullptr;
    decltype(&SDL_PauseAudioDevice) pause_audio_device = nullptr;
    decltype(&SDL_LockAudioDevice) lock_audio_device = nullptr;
    decltype(&SDL_UnlockAudioDevice) unlock_audio_device = nullptr;
    decltype(&SDL_CloseAudioDevice) close_audio_device = nullptr;
    decltype(&SDL_Quit) quit = nullptr;
};
SdlCalls sdl;

template <typename Function>
bool find(Function* function, const char* name) {
    *function = reinterpret_cast<Function>(dlsym(sdl.library, name));
    return *function != nullptr;
}

bool open_sdl(std::string* error) {
    if (sdl.library) return true;
    sdl.library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!sdl.library) {
        const char* why = dlerror();
        *error = std::string("SDL2 cannot be loaded: ") + (why ? why : "libSDL2-2.0.so.0 not found");
        return false;
    }
    if (find(&sdl.set_hint, "SDL_SetHint") && find(&sdl.init_subsystem, "SDL_InitSubSystem") &&
        find(&sdl.open_audio_device, "SDL_OpenAudioDevice") && find(&sdl.get_error, "SDL_GetError") &&
        find(&sdl.pause_audio_device, "SDL_PauseAudioDevice") && find(&sdl.lock_audio_device, "SDL_LockAudioDevice") &&
        find(&sdl.unlock_audio_device, "SDL_UnlockAudioDevice") &&
        find(&sdl.close_audio_device, "SDL_CloseAudioDevice") && find(&sdl.quit, "SDL_Quit")) {
        return true;
    }
    *error = "SDL2 lacks the audio calls play needs";
    dlclose(sdl.library);
    sdl = {};
    return false;
}
}  // namespace

// SDL asks for the next period only once the one before is on its way to
// the device: the last sound is heard once it has asked for this many more.
constexpr int kPeriodsAfterTheEnd = 2;

struct PlayAudio {
    qfxm_player* player;
    SDL_AudioDeviceID device = 0;
    // Periods handed out since the last full one: the one holding the
    // song's last frames, then silent ones.
    int short_periods = 0;
    std::atomic<bool> ended{false};
};

namespace {
// SDL's audio thread pulls the song; the device lock keeps the main thread's
// calls on the player apart from it.
void fill_audio(void* context, Uint8* stream, int bytes) {
    auto* audio = static_cast<PlayAudio*>(context);
    const size_t frames = static_cast<size_t>(bytes) / 4;
    const size_t got = qfxm_render_s16(audio->player, reinterpret_cast<int16_t*>(stream), frames);
    if (got == frames) {
        audio->short_periods = 0;  // a seek may bring the song back from its end
        return;
    }
    std::memset(stream + got * 4, 0, (frames - got) * 4);
    // Ending at once would close the device with the last frames still in it.
    if (++audio->short_periods > kPeriodsAfterTheEnd) audio->ended = true;
}
}  // namespace

PlayAudio* play_audio_open(qfxm_player* player, unsigned rate, std::string* error) {
    if (!open_sdl(error)) return nullptr;
    sdl.set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    auto* audio = new PlayAudio{player};
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = fill_audio;
    want.userdata = audio;
    if (sdl.init_subsystem(SDL_INIT_AUDIO) == 0) audio->device = sdl.open_audio_device(nullptr, 0, &want, nullptr, 0);
    if (audio->device == 0) {
        *error = sdl.get_error();
        delete audio;
        sdl.quit();
        return nullptr;
    }
    return audio;
}

void play_audio_pause(PlayAudio* audio, bool paused) { sdl.pause_audio_device(audio->device, paused ? 1 : 0); }
void play_audio_lock(PlayAudio* audio) { sdl.lock_audio_device(audio->device); }
void play_audio_unlock(PlayAudio* audio) { sdl.unlock_audio_device(audio->device); }
bool play_audio_ended(const PlayAudio* audio) { return audio->ended; }

void play_audio_swap(PlayAudio* audio, qfxm_player* player) {
    sdl.lock_audio_device(audio->device);
    audio->player = player;
    audio->short_periods = 0;
    audio->ended = false;
    sdl.unlock_audio_device(audio->device);
}

void play_audio_close(PlayAudio* audio) {
    sdl.close_audio_device(audio->device);
    sdl.quit();
    delete audio;
}

struct PlayKeys {
    bool active = false;
    termios saved{};
    char pending[64] = {};
    int pending_count = 0;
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
    if (!keys->active) return {};
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    const int room = static_cast<int>(sizeof keys->pending) - keys->pending_count;
    if (room > 0 && poll(&fd, 1, 0) > 0) {
        const ssize_t got = read(STDIN_FILENO, keys->pending + keys->pending_count, static_cast<size_t>(room));
        if (got > 0) keys->pending_count += static_cast<int>(got);
    }
    PlayKey key;
    const int used = play_key_decode(keys->pending, keys->pending_count, &key);
    keys->pending_count -= used;
    std::memmove(keys->pending, keys->pending + used, static_cast<size_t>(keys->pending_count));
    return key;
}

void play_keys_close(PlayKeys* keys) {
    if (keys->active) tcsetattr(STDIN_FILENO, TCSANOW, &keys->saved);
    delete keys;
}

bool play_stderr_is_terminal() { return isatty(STDERR_FILENO); }

bool play_stdout_is_terminal() {
    const char* term = std::getenv("TERM");
    return isatty(STDOUT_FILENO) && term && std::strcmp(term, "dumb") != 0;
}

void play_terminal_size(int* columns, int* lines) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        *columns = size.ws_col;
        *lines = size.ws_row;
    }
}
