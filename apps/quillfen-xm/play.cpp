// quillfen-xm play: the song on the audio device with a tracker view (or,
// when standard output is no terminal or with --quiet, a status line),
// pausing, moving by orders and by seconds, and muting from the keyboard.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "commands.h"
#include "options.h"
#include "platform/stop_signals.h"
#include "play_system.h"
#include "play_view.h"
#include "song_file.h"

namespace {
constexpr const char* kUsage =
    "usage: quillfen-xm play FILE [--seconds S] [--passes N] [--rate HZ] [--mute 1,3 | --solo 2]\n"
    "                        [--order N | --start S] [--quiet] [--profile exact|tracker]\n";
constexpr double kSeekStepSeconds = 10;
constexpr auto kPoll = std::chrono::milliseconds(20);

void show_status(const qfxm_position& p, unsigned rate, bool paused) {
    const double seconds = static_cast<double>(p.frames) / rate;
    const auto whole = static_cast<long>(seconds);
    std::fprintf(stderr, "\rorder %3d  pattern %3d  row %3d  speed %2d  tempo %3d  time %ld:%02ld.%d%s ", p.order,
                 p.pattern, p.row, p.speed, p.tempo, whole / 60, whole % 60, static_cast<int>(seconds * 10) % 10,
                 paused ? "  (paused)" : "          ");
    std::fflush(stderr);
}

// Everything the keys change, on the one timeline seeks use: an order is
// reached where the song first plays it, so the time shown stays the song's.
struct PlaySession {
    PlayAudio* audio;
    qfxm_player* player;
    qfxm_info info;
    uint32_t muted = 0;
    bool paused = false;
};

qfxm_position position_of(PlaySession* s) {
    qfxm_position p;
    play_audio_lock(s->audio);
    qfxm_get_position(s->player, &p);
    play_audio_unlock(s->audio);
    return p;
}

void move_by_orders(PlaySession* s, int by) {
    play_audio_lock(s->audio);
    qfxm_position p;
    qfxm_get_position(s->player, &p);
    const int target = p.order + by;
    if (target >= 0 && target < s->info.orders) {
        const double at = qfxm_order_seconds(s->player, target);
        // An order the song never reaches from its start is a fresh start there.
        if (at < 0 || qfxm_seek_seconds(s->player, at) != 0) qfxm_seek_order(s->player, target);
    }
    play_audio_unlock(s->audio);
}

void move_by_seconds(PlaySession* s, double by) {
    play_audio_lock(s->audio);
    qfxm_position p;
    qfxm_get_position(s->player, &p);
    const double target = std::max(0.0, static_cast<double>(p.frames) / s->info.rate + by);
    qfxm_seek_seconds(s->player, target);  // refused beyond the last pass: play on
    play_audio_unlock(s->audio);
}

void toggle_mute(PlaySession* s, int channel) {
    if (channel >= s->info.channels) return;
    s->muted ^= uint32_t{1} << channel;
    play_audio_lock(s->audio);
    qfxm_mute_channel(s->player, channel, (s->muted >> channel) & 1u);
    play_audio_unlock(s->audio);
}

// Applies a key; false when it asks to quit.
bool apply_key(PlaySession* s, const PlayKey& key) {
    switch (key.action) {
        case PlayAction::quit: return false;
        case PlayAction::pause:
            s->paused = !s->paused;
            play_audio_pause(s->audio, s->paused);
            break;
        case PlayAction::previous_order: move_by_orders(s, -1); break;
        case PlayAction::next_order: move_by_orders(s, 1); break;
        case PlayAction::earlier: move_by_seconds(s, -kSeekStepSeconds); break;
        case PlayAction::later: move_by_seconds(s, kSeekStepSeconds); break;
        case PlayAction::mute: toggle_mute(s, key.channel); break;
        case PlayAction::none: break;
    }
    return true;
}

// Draws the view when it changed; the copy is taken under the sound
// thread's lock, the drawing and the writing happen outside it.
void draw_view(PlaySession* s, const std::string& title, std::string* last) {
    PlayViewFrame frame;
    frame.title = title;
    frame.info = s->info;
    frame.muted = s->muted;
    frame.paused = s->paused;
    play_terminal_size(&frame.columns, &frame.lines);
    play_audio_lock(s->audio);
    play_view_capture(s->player, &frame);
    play_audio_unlock(s->audio);
    std::string screen = play_view_draw(frame);
    if (screen == *last) return;
    std::fwrite(screen.data(), 1, screen.size(), stdout);
    std::fflush(stdout);
    *last = std::move(screen);
}

// Until the song ends, the time is up, q is pressed or a signal arrives.
void play_until_stopped(PlaySession* s, const XmOptions& o, const std::string& title, bool view) {
    const bool status_line = !view && play_stderr_is_terminal();
    double played_seconds = 0;
    auto last = std::chrono::steady_clock::now();
    std::string last_screen;
    PlayKeys* keys = play_keys_open();
    if (view) std::fputs(play_view_enter(), stdout);
    bool going = true;
    while (going && !stop_signal_received() && !play_audio_ended(s->audio)) {
        const auto now = std::chrono::steady_clock::now();
        if (!s->paused) played_seconds += std::chrono::duration<double>(now - last).count();
        last = now;
        if (o.seconds > 0 && played_seconds >= o.seconds) break;
        for (PlayKey key = play_keys_next(keys); going && key.action != PlayAction::none; key = play_keys_next(keys)) {
            going = apply_key(s, key);
        }
        if (view) draw_view(s, title, &last_screen);
        if (status_line) show_status(position_of(s), o.rate, s->paused);
        std::this_thread::sleep_for(kPoll);
    }
    play_keys_close(keys);
    if (view) {
        std::fputs(play_view_leave(), stdout);
        std::fflush(stdout);
    }
    if (status_line) std::fputc('\n', stderr);
}

uint32_t muted_mask(const XmOptions& o, int channels) {
    uint32_t mask = 0;
    for (int channel : o.muted) mask |= uint32_t{1} << (channel - 1);
    if (!o.soloed.empty()) {
        mask = channels >= 32 ? ~uint32_t{0} : (uint32_t{1} << channels) - 1;
        for (int channel : o.soloed) mask &= ~(uint32_t{1} << (channel - 1));
    }
    return mask;
}
}  // namespace

int xm_play(const std::vector<std::string>& args) {
    XmOptions o;
    if (!parse_xm_options(args, kOptTiming | kOptQuiet, kUsage, &o)) return 2;
    SongFile song;
    if (!song_file_load(o.file, o.rate, o.profile, &song)) return 1;
    qfxm_set_passes(song.player, o.passes > 0 ? o.passes : 0);
    if (!apply_song_options(o, song.player, kUsage)) {
        song_file_free(&song);
        return 2;
    }
    // Where the song first plays the order, when it does: the time shown and
    // the ten-second keys then stay on the song's own timeline.
    if (o.order > 0) {
        const double at = qfxm_order_seconds(song.player, o.order);
        if (at >= 0) qfxm_seek_seconds(song.player, at);
    }
    PlaySession session{nullptr, song.player, {}};
    qfxm_get_info(song.player, &session.info);
    session.muted = muted_mask(o, session.info.channels);
    std::string error;
    session.audio = play_audio_open(song.player, o.rate, &error);
    if (!session.audio) {
        std::fprintf(stderr, "quillfen-xm: no audio device could be opened at %u Hz: %s\n", o.rate, error.c_str());
        song_file_free(&song);
        return 1;
    }
    // Ctrl-C or SIGTERM: stop as q does, then exit with 128 + the signal.
    stop_signals_install();
    const bool view = !o.quiet && play_stdout_is_terminal();
    if (!view && play_stderr_is_terminal()) {
        std::fprintf(stderr, "playing %s in the %s profile (space pauses, left and right change the order, up and "
                             "down or , and . move 10 s, 1-9 and 0 mute, q or Ctrl-C stops)\n",
                     song.label.c_str(), qfxm_profile_name(qfxm_get_profile(song.player)));
    }
    const std::string title = session.info.name[0] ? std::string(session.info.name) + "  (" + song.label + ")" : song.label;
    play_audio_pause(session.audio, false);
    play_until_stopped(&session, o, title, view);
    play_audio_close(session.audio);
    song_file_free(&song);
    return stop_signal_exit_status(0);
}
