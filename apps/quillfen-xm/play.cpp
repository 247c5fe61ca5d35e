// quillfen-xm play: songs on the audio device with a tracker view (or,
// when standard output is no terminal or with --quiet, a status line),
// pausing, moving by orders, by seconds and between songs, and muting from
// the keyboard.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "commands.h"
#include "options.h"
#include "platform/stop_signals.h"
#include "play_list.h"
#include "play_system.h"
#include "play_view.h"
#include "song_file.h"

namespace {
constexpr const char* kUsage =
    "usage: quillfen-xm play FILE... [--seconds S] [--passes N] [--rate HZ] [--mute 1,3 | --solo 2]\n"
    "                        [--order N | --start S] [--stereo PCT] [--shuffle] [--loop] [--quiet]\n"
    "                        [--profile exact|tracker]\n";
constexpr double kSeekStepSeconds = 10;
constexpr auto kPoll = std::chrono::milliseconds(20);

void show_status(const std::string& place, const qfxm_position& p, unsigned rate, bool paused) {
    const double seconds = static_cast<double>(p.frames) / rate;
    const auto whole = static_cast<long>(seconds);
    std::fprintf(stderr, "\r%sorder %3d  pattern %3d  row %3d  speed %2d  tempo %3d  time %ld:%02ld.%d%s ",
                 place.c_str(), p.order, p.pattern, p.row, p.speed, p.tempo, whole / 60, whole % 60,
                 static_cast<int>(seconds * 10) % 10, paused ? "  (paused)" : "          ");
    std::fflush(stderr);
}

// Everything the keys change, on the one timeline seeks use: an order is
// reached where the song first plays it, so the time shown stays the song's.
struct PlaySession {
    PlayAudio* audio = nullptr;
    qfxm_player* player = nullptr;
    qfxm_info info{};
    uint32_t muted = 0;
    bool paused = false;
};

// What the terminal shows, kept from song to song: the view is entered once
// for the whole list, so moving between songs never flashes the screen.
struct PlayScreen {
    bool view = false;
    bool status_line = false;
    PlayKeys* keys = nullptr;
    std::string last;
    std::string title;   // the playing song's
    int song = 1, songs = 1;
    std::string notice;  // songs skipped on the way to this one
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

// How a song is left.
enum class Leave { stay, next, previous, quit };

Leave apply_key(PlaySession* s, const PlayKey& key) {
    switch (key.action) {
        case PlayAction::quit: return Leave::quit;
        case PlayAction::next_song: return Leave::next;
        case PlayAction::previous_song: return Leave::previous;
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
    return Leave::stay;
}

// Draws the view when it changed; the copy is taken under the sound
// thread's lock, the drawing and the writing happen outside it.
void draw_view(PlaySession* s, PlayScreen* screen) {
    PlayViewFrame frame;
    frame.title = screen->title;
    frame.info = s->info;
    frame.muted = s->muted;
    frame.paused = s->paused;
    frame.song = screen->song;
    frame.songs = screen->songs;
    frame.notice = screen->notice;
    play_terminal_size(&frame.columns, &frame.lines);
    play_audio_lock(s->audio);
    play_view_capture(s->player, &frame);
    play_audio_unlock(s->audio);
    std::string text = play_view_draw(frame);
    if (text == screen->last) return;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    screen->last = std::move(text);
}

// Plays the session's song until it ends, its time is up, a key moves on
// or quits, or a signal arrives.
Leave play_song(PlaySession* s, const XmOptions& o, PlayScreen* screen) {
    const std::string place =
        screen->songs > 1 ? std::to_string(screen->song) + "/" + std::to_string(screen->songs) + "  " : "";
    double played_seconds = 0;
    auto last = std::chrono::steady_clock::now();
    Leave leave = Leave::stay;
    while (leave == Leave::stay) {
        if (stop_signal_received()) {
            leave = Leave::quit;
            break;
        }
        if (play_audio_ended(s->audio)) {
            leave = Leave::next;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (!s->paused) played_seconds += std::chrono::duration<double>(now - last).count();
        last = now;
        if (o.seconds > 0 && played_seconds >= o.seconds) {
            leave = Leave::next;
            break;
        }
        // Keys typed together beyond the one that leaves wait for the next song.
        for (PlayKey key = play_keys_next(screen->keys); key.action != PlayAction::none;
             key = play_keys_next(screen->keys)) {
            leave = apply_key(s, key);
            if (leave != Leave::stay) break;
        }
        if (leave != Leave::stay) break;
        if (screen->view) draw_view(s, screen);
        if (screen->status_line) show_status(place, position_of(s), o.rate, s->paused);
        std::this_thread::sleep_for(kPoll);
    }
    if (screen->status_line) std::fputc('\n', stderr);
    return leave;
}

// The channels the options mute in a song of that many channels, as
// apply_song_options mutes them.
uint32_t muted_mask(const XmOptions& o, int channels) {
    uint32_t mask = 0;
    for (int channel : o.muted) {
        if (channel <= channels) mask |= uint32_t{1} << (channel - 1);
    }
    if (std::any_of(o.soloed.begin(), o.soloed.end(), [&](int channel) { return channel <= channels; })) {
        mask = channels >= 32 ? ~uint32_t{0} : (uint32_t{1} << channels) - 1;
        for (int channel : o.soloed) mask &= ~(uint32_t{1} << (channel - 1));
    }
    return mask;
}

// Loads a song and sets it up as the options say. 0; or 1 when it cannot
// be loaded, or 3 when it is passed over (a --start beyond one of several
// songs), with the reason in why; or 2 for an option that does not fit the
// one song given (the usage error printed).
int prepare_song(const XmOptions& o, const std::string& file, bool several, SongFile* song, std::string* why) {
    if (!song_file_load(file, o.rate, o.profile, song, why)) return 1;
    // Several songs play once each, as a list is meant to be heard.
    const int passes = o.passes > 0 ? o.passes : several ? 1 : 0;
    qfxm_set_passes(song->player, passes);
    if (!apply_song_options(o, song->player, kUsage, several, why)) {
        song_file_free(song);
        if (!several) return 2;
        *why = song->label + ": " + *why;
        return 3;
    }
    // Where the song first plays the order, when it does: the time shown and
    // the ten-second keys then stay on the song's own timeline.
    if (o.order > 0) {
        const double at = qfxm_order_seconds(song->player, o.order);
        if (at >= 0) qfxm_seek_seconds(song->player, at);
    }
    return 0;
}

std::string song_title(const qfxm_info& info, const std::string& label) {
    return info.name[0] ? std::string(info.name) + "  (" + label + ")" : label;
}
}  // namespace

int xm_play(const std::vector<std::string>& args) {
    XmOptions o;
    if (!parse_xm_options(args, kOptTiming | kOptQuiet | kOptFiles | kOptList | kOptStereo, kUsage, &o)) return 2;
    const bool several = o.files.size() > 1;
    PlayList list(o.files.size(), o.shuffle, o.loop, std::random_device{}());
    // Ctrl-C or SIGTERM: stop as q does, then exit with 128 + the signal.
    stop_signals_install();
    PlayScreen screen;
    screen.view = !o.quiet && play_stdout_is_terminal();
    screen.status_line = !screen.view && play_stderr_is_terminal();
    screen.songs = static_cast<int>(list.size());
    // Reasons of songs skipped while the view has the terminal: shown there,
    // and printed when it is left, so they stay on the terminal after play.
    std::vector<std::string> deferred;
    PlaySession session;
    SongFile playing;
    bool any_failed = false;
    bool announced = false;
    int direction = 1;
    for (bool more = true; more && !stop_signal_received();) {
        const std::string& file = o.files[list.song()];
        screen.song = static_cast<int>(list.place()) + 1;
        SongFile song;
        std::string why;
        const int prepared = prepare_song(o, file, several, &song, &why);
        // Only the one song given can be a usage error: nothing is open yet.
        if (prepared == 2) return 2;
        if (prepared != 0) {
            any_failed = any_failed || prepared == 1;
            const std::string skipped = std::to_string(screen.song) + "/" + std::to_string(screen.songs) + " " + why;
            screen.notice += (screen.notice.empty() ? "skipped " : "; skipped ") + skipped;
            const std::string line = "quillfen-xm: " + (several ? "skipped " + skipped : why) + "\n";
            if (screen.view && screen.keys) {
                deferred.push_back(line);
            } else {
                std::fputs(line.c_str(), stderr);
            }
            list.mark_skipped();
            more = direction > 0 ? list.next() : list.previous();
            continue;
        }
        qfxm_info info;
        qfxm_get_info(song.player, &info);
        if (!session.audio) {
            std::string error;
            session.audio = play_audio_open(song.player, o.rate, &error);
            if (!session.audio) {
                std::fprintf(stderr, "quillfen-xm: no audio device could be opened at %u Hz: %s\n", o.rate,
                             error.c_str());
                song_file_free(&song);
                return 1;
            }
            screen.keys = play_keys_open();
            if (screen.view) std::fputs(play_view_enter(), stdout);
            play_audio_pause(session.audio, false);
        } else {
            // The device goes on; the song left is freed once it is off it.
            play_audio_swap(session.audio, song.player);
        }
        song_file_free(&playing);
        playing = song;
        session.player = playing.player;
        session.info = info;
        session.muted = muted_mask(o, info.channels);
        screen.title = song_title(info, playing.label);
        screen.last.clear();
        if (!screen.view && (several || play_stderr_is_terminal())) {
            const std::string place = several ? std::to_string(screen.song) + "/" + std::to_string(screen.songs) + " " : "";
            std::fprintf(stderr, "playing %s%s in the %s profile%s\n", place.c_str(), playing.label.c_str(),
                         qfxm_profile_name(qfxm_get_profile(playing.player)),
                         announced || !play_stderr_is_terminal()
                             ? ""
                             : several ? " (space pauses, left and right change the order, up and down or , and . "
                                         "move 10 s, 1-9 and 0 mute, n and p change the song, q or Ctrl-C stops)"
                                       : " (space pauses, left and right change the order, up and down or , and . "
                                         "move 10 s, 1-9 and 0 mute, q or Ctrl-C stops)");
            announced = true;
        }
        const Leave leave = play_song(&session, o, &screen);
        // What was skipped on the way here has been seen with this song.
        screen.notice.clear();
        if (leave == Leave::quit) break;
        direction = leave == Leave::previous ? -1 : 1;
        more = direction > 0 ? list.next() : list.previous();
    }
    if (screen.keys) play_keys_close(screen.keys);
    if (screen.view && session.audio) {
        std::fputs(play_view_leave(), stdout);
        std::fflush(stdout);
    }
    for (const std::string& line : deferred) std::fputs(line.c_str(), stderr);
    if (session.audio) play_audio_close(session.audio);
    song_file_free(&playing);
    return stop_signal_exit_status(any_failed ? 1 : 0);
}
