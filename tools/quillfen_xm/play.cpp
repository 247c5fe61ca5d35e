// quillfen-xm play: the song on the audio device, through the same wave-out
// stand-in and mixing thread as the presentation.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "commands.h"
#include "music/output.h"
#include "options.h"
#include "song_source.h"

namespace {
constexpr const char* kUsage = "usage: quillfen-xm play FILE [--seconds S] [--rate HZ]\n";

// Only set from the signal handler, which may do no more than write a volatile sig_atomic_t; the
// play loop polls it.
volatile std::sig_atomic_t interrupted = 0;

void on_signal(int) { interrupted = 1; }

// Reads single keys from a terminal without waiting for Enter; restores the
// terminal however the command ends.
class KeyReader {
public:
    KeyReader() {
        // Keys are read only when stdin is a terminal whose settings could be saved; otherwise
        // only a signal or --seconds ends playback.
        active_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0;
        if (!active_) return;
        termios raw = saved_;
        // Turning off canonical mode and echo delivers each key as it is pressed, without Enter
        // and without echo; VMIN and VTIME of 0 make a read return at once.
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    ~KeyReader() {
        if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    bool quit_pressed() {
        if (!active_) return false;
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        char key = 0;
        // The zero timeout keeps the check from blocking, and keys other than q are read and
        // discarded.
        return poll(&fd, 1, 0) > 0 && read(STDIN_FILENO, &key, 1) == 1 && (key == 'q' || key == 'Q');
    }

private:
    bool active_ = false;
    termios saved_{};
};
}  // namespace

int xm_play(const std::vector<std::string>& args) {
    XmOptions options;
    if (!parse_xm_options(args, false, kUsage, &options)) return 2;
    SongSource source;
    if (!song_source_load(options.file, &source)) return 1;
    if (!music_open_output(options.rate)) {
        std::fprintf(stderr, "quillfen-xm: no audio device could be opened at %u Hz\n", options.rate);
        song_source_free(&source);
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    // The status line rewrites itself with a carriage return, so it is drawn only when stderr is a
    // terminal.
    const bool status_line = isatty(STDERR_FILENO);
    if (status_line) std::fprintf(stderr, "playing %s (q or Ctrl-C stops)\n", source.label.c_str());
    music_play(source.module);
    const auto started = std::chrono::steady_clock::now();
    {
        // Scoped so that the terminal settings are restored before the final newline and the
        // cleanup.
        KeyReader keys;
        while (!interrupted && !keys.quit_pressed()) {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            // The limit is measured in wall-clock time from the start of playback; the default of
            // -1 means no limit.
            if (options.seconds > 0 && elapsed >= options.seconds) break;
            if (status_line) {
                const int32_t ms = music_get_time(source.module);
                // Song time is shown as minutes, seconds and tenths: 125,430 ms prints as 2:05.4.
                std::fprintf(stderr, "\rorder %3u  row %3u  time %d:%02d.%d ", music_get_order(source.module),
                             music_get_row(source.module), ms / 60000, ms / 1000 % 60, ms / 100 % 10);
                std::fflush(stderr);
            }
            // Sets how often the status line refreshes and how quickly q or a signal is noticed,
            // about 20 times a second.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (status_line) std::fputc('\n', stderr);
    song_source_free(&source);  // stops the mixing thread first
    music_close_output();
    return 0;
}
