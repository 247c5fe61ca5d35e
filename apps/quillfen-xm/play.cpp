// quillfen-xm play: the song on the audio device through SDL, with a status
// line, pausing and jumping between orders from the keyboard.
#include <SDL2/SDL.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "commands.h"
#include "options.h"
#include "song_file.h"

namespace {
constexpr const char* kUsage =
    "usage: quillfen-xm play FILE [--seconds S] [--passes N] [--rate HZ] [--mute 1,3 | --solo 2] [--order N]\n";

// Ctrl-C or SIGTERM: stop as q does, then exit with 128 + the signal.
volatile std::sig_atomic_t interrupted = 0;
void on_signal(int signal) { interrupted = signal; }

enum class Key { none, quit, pause, back, forward };

// Reads single keys from a terminal without waiting for Enter; restores the
// terminal however the command ends.
class KeyReader {
public:
    KeyReader() {
        active_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0;
        if (!active_) return;
        termios raw = saved_;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    ~KeyReader() {
        if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    Key next() {
        if (!active_) return Key::none;
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        char keys[8] = {};
        if (poll(&fd, 1, 0) <= 0) return Key::none;
        const ssize_t got = read(STDIN_FILENO, keys, sizeof keys);
        if (got <= 0) return Key::none;
        if (keys[0] == 'q' || keys[0] == 'Q') return Key::quit;
        if (keys[0] == ' ') return Key::pause;
        // The arrows arrive as ESC [ D and ESC [ C.
        if (got >= 3 && keys[0] == 27 && keys[1] == '[') {
            if (keys[2] == 'D') return Key::back;
            if (keys[2] == 'C') return Key::forward;
        }
        return Key::none;
    }

private:
    bool active_ = false;
    termios saved_{};
};

struct Playback {
    qfxm_player* player;
    std::atomic<bool> ended{false};
};

// SDL's audio thread pulls the song; the device lock keeps the main thread's
// calls on the player apart from it.
void fill_audio(void* context, Uint8* stream, int bytes) {
    auto* playback = static_cast<Playback*>(context);
    const size_t frames = static_cast<size_t>(bytes) / 4;
    const size_t got = qfxm_render_s16(playback->player, reinterpret_cast<int16_t*>(stream), frames);
    if (got < frames) {
        std::memset(stream + got * 4, 0, (frames - got) * 4);
        playback->ended = true;
    }
}

void show_status(const qfxm_position& p, unsigned rate, bool paused) {
    const double seconds = static_cast<double>(p.frames) / rate;
    const auto whole = static_cast<long>(seconds);
    std::fprintf(stderr, "\rorder %3d  pattern %3d  row %3d  speed %2d  tempo %3d  time %ld:%02ld.%d%s ", p.order,
                 p.pattern, p.row, p.speed, p.tempo, whole / 60, whole % 60, static_cast<int>(seconds * 10) % 10,
                 paused ? "  (paused)" : "          ");
    std::fflush(stderr);
}

void jump(SDL_AudioDeviceID device, qfxm_player* player, int by) {
    qfxm_info info;
    qfxm_get_info(player, &info);
    SDL_LockAudioDevice(device);
    qfxm_position p;
    qfxm_get_position(player, &p);
    const int target = p.order + by;
    if (target >= 0 && target < info.orders) qfxm_seek_order(player, target);
    SDL_UnlockAudioDevice(device);
}
}  // namespace

int xm_play(const std::vector<std::string>& args) {
    XmOptions o;
    if (!parse_xm_options(args, kOptTiming, kUsage, &o)) return 2;
    SongFile song;
    if (!song_file_load(o.file, o.rate, &song)) return 1;
    if (!apply_song_options(o, song.player, kUsage)) {
        song_file_free(&song);
        return 2;
    }
    qfxm_set_passes(song.player, o.passes > 0 ? o.passes : 0);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    Playback playback{song.player};
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(o.rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = fill_audio;
    want.userdata = &playback;
    SDL_AudioDeviceID device = 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) {
        std::fprintf(stderr, "quillfen-xm: no audio device could be opened at %u Hz: %s\n", o.rate, SDL_GetError());
        song_file_free(&song);
        SDL_Quit();
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    const bool status_line = isatty(STDERR_FILENO);
    if (status_line) {
        std::fprintf(stderr, "playing %s (space pauses, left and right change the order, q or Ctrl-C stops)\n",
                     song.label.c_str());
    }
    SDL_PauseAudioDevice(device, 0);
    bool paused = false;
    double played_seconds = 0;
    auto last = std::chrono::steady_clock::now();
    {
        KeyReader keys;
        while (!interrupted && !playback.ended) {
            const auto now = std::chrono::steady_clock::now();
            if (!paused) played_seconds += std::chrono::duration<double>(now - last).count();
            last = now;
            if (o.seconds > 0 && played_seconds >= o.seconds) break;
            const Key key = keys.next();
            if (key == Key::quit) break;
            if (key == Key::pause) {
                paused = !paused;
                SDL_PauseAudioDevice(device, paused ? 1 : 0);
            }
            if (key == Key::back || key == Key::forward) jump(device, song.player, key == Key::back ? -1 : 1);
            if (status_line) {
                SDL_LockAudioDevice(device);
                qfxm_position p;
                qfxm_get_position(song.player, &p);
                SDL_UnlockAudioDevice(device);
                show_status(p, o.rate, paused);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (status_line) std::fputc('\n', stderr);
    SDL_CloseAudioDevice(device);
    SDL_Quit();
    song_file_free(&song);
    return interrupted ? 128 + interrupted : 0;
}
