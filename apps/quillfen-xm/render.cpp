// quillfen-xm render: the song into a WAV file (or standard output) without
// any audio device, sample for sample what the device would be given.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "commands.h"
#include "options.h"
#include "song_file.h"
#include "wav_file.h"

namespace {
constexpr const char* kUsage =
    "usage: quillfen-xm render FILE -o OUT.wav|- [--seconds S] [--passes N] [--rate HZ] [--fade S] [--float]\n"
    "                          [--mute 1,3 | --solo 2] [--order N | --start S] [--stereo PCT]\n"
    "                          [--profile exact|tracker]\n";
constexpr size_t kChunkFrames = 4096;

void show_progress(uint64_t done, uint64_t total) {
    constexpr int kWidth = 40;
    const int filled = total ? static_cast<int>(done * kWidth / total) : kWidth;
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "========================================", kWidth - filled, "",
                 total ? static_cast<int>(done * 100 / total) : 100);
    std::fflush(stderr);
}

std::string clock_text(double seconds) {
    char text[32];
    const auto whole = static_cast<long>(seconds);
    std::snprintf(text, sizeof text, "%ld:%04.1f", whole / 60, seconds - static_cast<double>(whole / 60 * 60));
    return text;
}

// A player set up as the options say: passes, order, mutes, start. 0, or
// the exit status when that fails (the reason is printed).
int prepare_player(const XmOptions& o, SongFile* song) {
    if (!song_file_load(o.files[0], o.rate, o.profile, song)) return 1;
    qfxm_set_passes(song->player, o.seconds > 0 ? 0 : std::max(o.passes, 1));
    if (!apply_song_options(o, song->player, kUsage)) {
        song_file_free(song);
        return 2;
    }
    return 0;
}

// Writes one chunk, faded when it reaches into the last fade_frames.
bool write_chunk(WavWriter* wav, const XmOptions& o, float* samples, size_t frames, uint64_t first,
                 uint64_t total, uint64_t fade_frames) {
    const uint64_t fade_start = total - fade_frames;
    if (fade_frames > 0 && first + frames > fade_start) {
        for (size_t i = 0; i < frames; ++i) {
            const uint64_t at = first + i;
            if (at < fade_start) continue;
            const float gain = static_cast<float>(static_cast<double>(total - at) / static_cast<double>(fade_frames));
            samples[2 * i] *= gain;
            samples[2 * i + 1] *= gain;
        }
    }
    if (o.float_output) return wav->write(samples, frames);
    std::vector<int16_t> pcm(2 * frames);
    qfxm_float_to_s16(samples, pcm.data(), pcm.size());
    return wav->write(pcm.data(), frames);
}
}  // namespace

int xm_render(const std::vector<std::string>& args) {
    XmOptions o;
    if (!parse_xm_options(args, kOptOutput | kOptTiming | kOptRender | kOptStereo, kUsage, &o)) return 2;
    const bool to_stdout = o.output == "-";
#ifdef SIGPIPE
    // A closed pipe should be a write error with a message, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    SongFile song;
    if (const int status = prepare_player(o, &song)) return status;

    // The length must be known before writing when the header cannot be
    // rewritten (standard output) or the fade must find the end.
    int64_t total = -1;
    if (o.seconds > 0) total = std::llround(o.seconds * o.rate);
    if (total < 0 && (to_stdout || o.fade > 0)) {
        total = qfxm_frames_left(song.player);
        if (total < 0) {
            std::fprintf(stderr, "quillfen-xm: %s: a pass does not end within an hour; give --seconds\n", o.files[0].c_str());
            song_file_free(&song);
            return 1;
        }
    }
    const uint64_t fade_frames =
        total > 0 ? std::min<uint64_t>(static_cast<uint64_t>(std::llround(o.fade * o.rate)), static_cast<uint64_t>(total))
                  : 0;

    WavWriter wav;
    if (!wav.open(o.output, o.rate, o.float_output ? WavFormat::float32 : WavFormat::pcm16, total)) {
        std::fprintf(stderr, "quillfen-xm: %s: cannot write: %s\n", to_stdout ? "standard output" : o.output.c_str(),
                     std::strerror(errno));
        song_file_free(&song);
        return 1;
    }
    const bool progress = !to_stdout && isatty(STDERR_FILENO);
    const auto started = std::chrono::steady_clock::now();
    std::vector<float> chunk(2 * kChunkFrames);
    std::vector<int16_t> pcm(2 * kChunkFrames);
    uint64_t done = 0;
    bool ok = true;
    while (ok && (total < 0 || done < static_cast<uint64_t>(total))) {
        const size_t want = total < 0 ? kChunkFrames : std::min<uint64_t>(kChunkFrames, static_cast<uint64_t>(total) - done);
        // 16-bit chunks before any fade come from the player as they are:
        // the same samples as converting its float signal, without the pass.
        const bool as_pcm = !o.float_output && (fade_frames == 0 || done + want <= static_cast<uint64_t>(total) - fade_frames);
        const size_t got = as_pcm ? qfxm_render_s16(song.player, pcm.data(), want)
                                  : qfxm_render_f32(song.player, chunk.data(), want);
        if (got == 0) break;
        if (as_pcm) {
            ok = wav.write(pcm.data(), got);
        } else {
            ok = write_chunk(&wav, o, chunk.data(), got, done, total < 0 ? done + got : static_cast<uint64_t>(total),
                             fade_frames);
        }
        done += got;
        if (progress && total > 0 && done % (kChunkFrames * 16) == 0) show_progress(done, static_cast<uint64_t>(total));
    }
    song_file_free(&song);
    ok = wav.close() && ok;
    if (progress && total > 0) {
        show_progress(static_cast<uint64_t>(total), static_cast<uint64_t>(total));
        std::fputc('\n', stderr);
    }
    const char* where = to_stdout ? "standard output" : o.output.c_str();
    if (!ok) {
        std::fprintf(stderr, "quillfen-xm: %s: write failed: %s%s\n", where, std::strerror(errno),
                     to_stdout ? "" : " (the partial file was removed)");
        return 1;
    }
    const double taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double audio = static_cast<double>(done) / o.rate;
    std::fprintf(stderr, "quillfen-xm: wrote %s: %s of audio in %.2f s (%.0fx real time)\n", where,
                 clock_text(audio).c_str(), taken, taken > 0 ? audio / taken : 0.0);
    return 0;
}
