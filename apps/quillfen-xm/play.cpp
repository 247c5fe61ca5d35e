// quillfen-xm play: the song on the audio device, with a status line,
// pausing and jumping between orders from the keyboard.
#include <chrono>
#include <cstdio>
#include <thread>

#include "commands.h"
#include "options.h"
#include "platform/stop_signals.h"
#include "play_system.h"
#include "song_file.h"

namespace {
constexpr const char* kUsage =
    "usage: quillfen-xm play FILE [--seconds S] [--passes N] [--rate HZ] [--mute 1,3 | --solo 2] [--order N]\n";

void show_status(const qfxm_position& p, unsigned rate, bool paused) {
    const double seconds = static_cast<double>(p.frames) / rate;
    const auto whole = static_cast<long>(seconds);
    std::fprintf(stderr, "\rorder %3d  pattern %3d  row %3d  speed %2d  tempo %3d  time %ld:%02ld.%d%s ", p.order,
                 p.pattern, p.row, p.speed, p.tempo, whole / 60, whole % 60, static_cast<int>(seconds * 10) % 10,
                 paused ? "  (paused)" : "          ");
    std::fflush(stderr);
}

void jump(PlayAudio* audio, qfxm_player* player, int by) {
    qfxm_info info;
    qfxm_get_info(player, &info);
    play_audio_lock(audio);
    qfxm_position p;
    qfxm_get_position(player, &p);
    const int target = p.order + by;
    if (target >= 0 && target < info.orders) qfxm_seek_order(player, target);
    play_audio_unlock(audio);
}

// Until the song ends, the time is up, q is pressed or a signal arrives.
void play_until_stopped(PlayAudio* audio, qfxm_player* player, const XmOptions& o) {
    const bool status_line = play_stderr_is_terminal();
    bool paused = false;
    double played_seconds = 0;
    auto last = std::chrono::steady_clock::now();
    PlayKeys* keys = play_keys_open();
    while (!stop_signal_received() && !play_audio_ended(audio)) {
        const auto now = std::chrono::steady_clock::now();
        if (!paused) played_seconds += std::chrono::duration<double>(now - last).count();
        last = now;
        if (o.seconds > 0 && played_seconds >= o.seconds) break;
        const PlayKey key = play_keys_next(keys);
        if (key == PlayKey::quit) break;
        if (key == PlayKey::pause) {
            paused = !paused;
            play_audio_pause(audio, paused);
        }
        if (key == PlayKey::back || key == PlayKey::forward) jump(audio, player, key == PlayKey::back ? -1 : 1);
        if (status_line) {
            play_audio_lock(audio);
            qfxm_position p;
            qfxm_get_position(player, &p);
            play_audio_unlock(audio);
            show_status(p, o.rate, paused);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    play_keys_close(keys);
    if (status_line) std::fputc('\n', stderr);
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
    std::string error;
    PlayAudio* audio = play_audio_open(song.player, o.rate, &error);
    if (!audio) {
        std::fprintf(stderr, "quillfen-xm: no audio device could be opened at %u Hz: %s\n", o.rate, error.c_str());
        song_file_free(&song);
        return 1;
    }
    // Ctrl-C or SIGTERM: stop as q does, then exit with 128 + the signal.
    stop_signals_install();
    if (play_stderr_is_terminal()) {
        std::fprintf(stderr, "playing %s (space pauses, left and right change the order, q or Ctrl-C stops)\n",
                     song.label.c_str());
    }
    play_audio_pause(audio, false);
    play_until_stopped(audio, song.player, o);
    play_audio_close(audio);
    song_file_free(&song);
    return stop_signal_exit_status(0);
}
