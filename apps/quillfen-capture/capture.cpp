// quillfen-capture: records the presentation offline, frame by frame and
// with its song, deterministically and without a display.
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/device.h"
#include "services/clock.h"
#include "host/fx_lists.h"
#include "host/host.h"
#include "platform/display_mode.h"
#include "platform/gl/gl_device.h"
#include "platform/stepped_counter.h"
#include "platform/stop_signals.h"
#include "platform/win_ui.h"
#include "quillfen/xm.h"
#include "frame_writer.h"
#include "wav_file.h"

// The presentation's song, linked in as it is.
extern const uint8_t song_data[];
extern const int32_t song_size;

namespace {
constexpr const char* kUsage =
    "usage: quillfen-capture -o DIR [--seconds S] [--fps N] [--size WxH] [--seed N] [--video FILE]\n"
    "  Records the presentation offline into DIR: frame_00000.png, ... (one per\n"
    "  frame) and audio.wav (the song for exactly the same span).\n"
    "  --seconds S  length, default 10 (at most 3600)\n"
    "  --fps N      frames per second, default 30 (1 to 240)\n"
    "  --size WxH   frame size, default 640x480 (at most 7680x4320); the picture\n"
    "               is drawn at the largest 4:3 size inside and centred on black\n"
    "  --seed N     the random generator's seed (particles), default 1\n"
    "  --video FILE also mux frames and sound into FILE with ffmpeg\n"
    "  The same arguments always give the same bytes. Needs no display.\n";
// One sample rate for the player and the WAV header. The audio length is seconds times this,
// rounded: 10 s gives 441000 stereo frames.
constexpr int kAudioRate = 44100;
// Frames rendered per call. The pcm buffer holds twice this many int16 values because each frame
// has a left and a right sample.
constexpr size_t kAudioChunkFrames = 4096;
// The counter is started at fps times this many ticks per second and advanced by this much after
// each frame, so each frame is exactly 1/fps s. At 30 fps that is 30000000 ticks a second.
constexpr int64_t kTicksPerFrame = 1000000;

// The picture is never drawn below 640x480; 8K is the largest frame taken.
constexpr int kMinWidth = 640, kMinHeight = 480;
constexpr int kMaxWidth = 7680, kMaxHeight = 4320;

// The defaults match the usage text. Only dir must be given.
struct Options {
    std::string dir, video;
    double seconds = 10;
    int fps = 30;
    int width = 640, height = 480;
    uint32_t seed = 1;
};

// "WxH" with whole sides in range.
bool parse_size(const char* text, int* width, int* height) {
    char* end = nullptr;
    const long w = std::strtol(text, &end, 10);
    if (end == text || (*end != 'x' && *end != 'X')) return false;
    const char* rest = end + 1;
    const long h = std::strtol(rest, &end, 10);
    // strtol skips leading spaces and takes signs, so the isdigit tests on the first character of
    // each side refuse " 800x600" and "+800x600". "1920x1080p" fails on its trailing character.
    if (end == rest || *end != '\0' || !std::isdigit(static_cast<unsigned char>(*text)) ||
        !std::isdigit(static_cast<unsigned char>(*rest))) {
        return false;
    }
    if (w < kMinWidth || w > kMaxWidth || h < kMinHeight || h > kMaxHeight) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// True only when the whole text is a number, so "30fps" is refused. An empty text fails the first
// test.
bool parse_number(const char* text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text, &end);
    return *text && end && *end == '\0';
}

// Status 2 marks a usage error, and parse passes it straight up to main.
int usage_error(const std::string& why) {
    std::fprintf(stderr, "quillfen-capture: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// Returns 0 or the usage status. Every option takes one value, so an option at the end of argv is
// refused before anything is read past it. A repeated option overrides the earlier one.
int parse(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (i + 1 >= argc) return usage_error(arg + " needs a value");
        const char* value = argv[++i];
        double number = 0;
        if (arg == "-o") {
            o->dir = value;
        } else if (arg == "--video") {
            o->video = value;
        } else if (arg == "--seconds") {
            // Written as !(number > 0) so that a NaN from strtod is refused as well.
            if (!parse_number(value, &number) || !(number > 0) || number > 3600) {
                return usage_error("--seconds needs a number above 0, at most 3600");
            }
            o->seconds = number;
        } else if (arg == "--fps") {
            if (!parse_number(value, &number) || number < 1 || number > 240 || number != std::floor(number)) {
                return usage_error("--fps needs a whole number from 1 to 240");
            }
            o->fps = static_cast<int>(number);
        } else if (arg == "--size") {
            if (!parse_size(value, &o->width, &o->height)) {
                return usage_error("--size needs WIDTHxHEIGHT from 640x480 to 7680x4320, for example 1920x1080");
            }
        } else if (arg == "--seed") {
            // The range is checked in double before the cast, because converting an out-of-range
            // value to uint32_t would be undefined.
            if (!parse_number(value, &number) || number < 0 || number > 4294967295.0 || number != std::floor(number)) {
                return usage_error("--seed needs a whole number from 0 to 4294967295");
            }
            o->seed = static_cast<uint32_t>(number);
        } else {
            return usage_error("unknown option '" + arg + "'");
        }
    }
    if (o->dir.empty()) return usage_error("no output folder given (-o DIR)");
    return 0;
}

// Frame 7 becomes "/frame_00007.png", the form mux_video's pattern names. Numbers past 99999
// simply get wider.
std::string frame_path(const Options& o, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%05d.png", frame);
    return o.dir + name;
}

// The song through the player library, as quillfen-xm renders it, exactly
// as long as the frames.
bool write_audio(const Options& o) {
    qfxm_player* song = qfxm_load(song_data, static_cast<size_t>(song_size), kAudioRate, nullptr, 0);
    if (!song) return false;
    WavWriter wav;
    if (!wav.open(o.dir + "/audio.wav", kAudioRate)) {
        qfxm_free(song);
        return false;
    }
    // At 10 s this is 441000 frames: 107 full chunks of 4096, then one of 2728.
    const auto total = static_cast<uint64_t>(std::llround(o.seconds * kAudioRate));
    std::vector<int16_t> pcm(2 * kAudioChunkFrames);
    bool ok = true;
    // A stop signal also ends the loop early. wav.close still runs on that path.
    for (uint64_t done = 0; done < total && ok && !stop_signal_received();) {
        // The song plays forever: every call fills what it is asked for.
        const size_t take = qfxm_render_s16(song, pcm.data(), std::min<uint64_t>(kAudioChunkFrames, total - done));
        // A zero return counts as failure, so the loop cannot spin without progress.
        ok = take > 0 && wav.write(pcm.data(), take);
        done += take;
    }
    qfxm_free(song);
    return wav.close() && ok;
}

// Takes the first PATH entry holding an executable ffmpeg. An empty entry yields "/ffmpeg".
// Without PATH set, only /usr/bin and /bin are searched.
bool find_ffmpeg(std::string* path) {
    const char* env = std::getenv("PATH");
    std::string dirs = env ? env : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string candidate = dirs.substr(start, end - start) + "/ffmpeg";
        if (access(candidate.c_str(), X_OK) == 0) {
            *path = candidate;
            return true;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// Runs ffmpeg with fork and execv, so no shell parses the paths. Returns 1 when ffmpeg is missing,
// cannot start or exits non-zero.
int mux_video(const Options& o) {
    std::string ffmpeg;
    if (!find_ffmpeg(&ffmpeg)) {
        std::fprintf(stderr,
                     "quillfen-capture: ffmpeg is not installed, so no video was written to %s "
                     "(the frames and audio.wav are in %s; install the Debian package ffmpeg)\n",
                     o.video.c_str(), o.dir.c_str());
        return 1;
    }
    const std::string fps = std::to_string(o.fps);
    const std::string frames = o.dir + "/frame_%05d.png";
    const std::string audio = o.dir + "/audio.wav";
    const char* argv[] = {ffmpeg.c_str(), "-loglevel", "error", "-y", "-framerate", fps.c_str(), "-i", frames.c_str(),
                          "-i", audio.c_str(), "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                          o.video.c_str(), nullptr};
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[0], const_cast<char* const*>(argv));
        // Reached only when execv fails. _exit skips the child's copy of the parent's atexit
        // handlers and stdio buffers.
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "quillfen-capture: ffmpeg failed; no video at %s\n", o.video.c_str());
        return 1;
    }
    std::fprintf(stderr, "quillfen-capture: wrote the video %s\n", o.video.c_str());
    return 0;
}

// The device's picture centred in a frame of the asked size, the rest black.
void frame_from_picture(const std::vector<uint8_t>& picture, int picture_width, int picture_height, int width,
                        int height, std::vector<uint8_t>* frame) {
    // Equal sizes copy the picture whole. Otherwise, for a 1920x1080 frame and a 1440x1080
    // picture, left is 240 and top is 0. Each of the 1080 RGBA rows is then copied 5760 bytes into
    // place.
    if (picture_width == width && picture_height == height) {
        *frame = picture;
        return;
    }
    // A buffer of this size has come back from the writer with the same
    // black margins; only a new one needs them.
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    if (frame->size() != bytes) frame->assign(bytes, 0);
    const int left = (width - picture_width) / 2;
    const int top = (height - picture_height) / 2;
    for (int y = 0; y < picture_height; ++y) {
        std::memcpy(frame->data() + (static_cast<size_t>(top + y) * width + left) * 4,
                    picture.data() + static_cast<size_t>(y) * picture_width * 4,
                    static_cast<size_t>(picture_width) * 4);
    }
}

// On a terminal the line is rewritten in place every frame. Otherwise one line is printed per 100
// frames plus one for the last. The rate counts from before the audio was rendered, so that time
// lowers it.
void report_progress(int done, int total, double elapsed, bool terminal) {
    const double rate = elapsed > 0 ? done / elapsed : 0;
    if (terminal) {
        std::fprintf(stderr, "\rcapture: frame %d/%d (%.1f frames per second) ", done, total, rate);
    } else if (done % 100 == 0 || done == total) {
        std::fprintf(stderr, "capture: frame %d/%d (%.1f frames per second)\n", done, total, rate);
    }
}
}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (const int status = parse(argc, argv, &o)) return status;
    // Ctrl-C or SIGTERM: every file written so far is whole; then 128 + the signal.
    stop_signals_install();
    std::error_code error;
    // Errors come back through error instead of an exception. An existing folder is fine; a path
    // that is a file fails is_directory.
    std::filesystem::create_directories(o.dir, error);
    if (error || !std::filesystem::is_directory(o.dir)) {
        std::fprintf(stderr, "quillfen-capture: cannot create the folder %s: %s\n", o.dir.c_str(),
                     error ? error.message().c_str() : "not a folder");
        return 1;
    }
    const auto started = std::chrono::steady_clock::now();
    if (!write_audio(o)) {
        std::fprintf(stderr, "quillfen-capture: cannot write %s/audio.wav: %s\n", o.dir.c_str(), std::strerror(errno));
        return 1;
    }

    // The presentation's own start-up on a counter that moves one frame per frame.
    DisplayMode mode;
    mode.target_width = o.width;
    mode.target_height = o.height;
    display_mode_set(mode);
    stepped_counter_start(o.seed, static_cast<int64_t>(o.fps) * kTicksPerFrame);
    // The popup window only supplies the handle gfx_init_device takes. The capture size travels
    // through the display mode set above.
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "STATIC", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                  nullptr, nullptr, nullptr);
    if (gfx_init_device(window) != 0) {
        std::fprintf(stderr, "quillfen-capture: no OpenGL device for offscreen rendering\n");
        return 1;
    }
    // The device is released here on failure. On the device failure above, nothing had been
    // acquired yet.
    if (fx_init_all() != 0) {
        gfx_release();
        std::fprintf(stderr, "quillfen-capture: the effects could not be initialised\n");
        return 1;
    }
    clock_start();
    // Seconds times fps, rounded: 2.5 s at 30 fps gives 75. The audio's own rounding keeps both
    // spans within half a frame of each other.
    const int frames = static_cast<int>(std::llround(o.seconds * o.fps));
    const bool terminal = isatty(STDERR_FILENO);
    GlDevice* device = gl_live_device();
    std::vector<uint8_t> picture, frame;
    FrameWriter writer;
    // Each pass draws, reads the back buffer back, centres it and hands it to the writer, which
    // returns an older buffer in frame. A refused submit ends the loop.
    for (int drawn = 0; drawn < frames && !stop_signal_received(); ++drawn) {
        host_frame();
        device->read_back_buffer(&picture);
        frame_from_picture(picture, device->picture_width(), device->picture_height(), o.width, o.height, &frame);
        if (!writer.submit(drawn, frame_path(o, drawn), o.width, o.height, frame)) break;
        // Stepping after the submit means frame n is drawn after exactly n steps of one frame.
        stepped_counter_advance(kTicksPerFrame);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        report_progress(drawn + 1, frames, elapsed, terminal);
    }
    // Waits for the last frame. The count covers frames written without a gap, so it falls below
    // frames only after a write failure or a stop.
    const int written = writer.finish();
    if (!writer.failed_path().empty()) {
        std::fprintf(stderr, "\nquillfen-capture: cannot write %s; frames 0 to %d and audio.wav are in %s\n",
                     writer.failed_path().c_str(), written - 1, o.dir.c_str());
    }
    fx_cleanup_all();
    gfx_release();
    DestroyWindow(window);
    if (terminal) std::fputc('\n', stderr);
    if (stop_signal_received()) {
        std::fprintf(stderr, "quillfen-capture: stopped by a signal after %d frames; they and audio.wav are whole in %s\n",
                     written, o.dir.c_str());
        return stop_signal_exit_status(1);
    }
    // The failure was reported above. No video is muxed from an incomplete set.
    if (written < frames) return 1;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "quillfen-capture: wrote %d frames (frame_00000.png to %s) and audio.wav (%.2f s) to %s in %.1f s\n",
                 frames, std::filesystem::path(frame_path(o, frames - 1)).filename().c_str(), o.seconds, o.dir.c_str(),
                 elapsed);
    // Muxing starts only once every frame and the audio are on disk. A missing ffmpeg leaves them
    // in place and exits 1.
    return o.video.empty() ? 0 : mux_video(o);
}
