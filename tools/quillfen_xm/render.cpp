// quillfen-xm render: the offline path into a WAV file.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "music/block_fill.h"
#include "music/offline_render.h"
#include "music/play_state.h"
#include "music/song_length.h"
#include "options.h"
#include "song_source.h"
#include "wav_file.h"

namespace {
constexpr const char* kUsage = "usage: quillfen-xm render FILE -o OUT.wav [--seconds S] [--rate HZ]\n";

// Redraws a 40-column bar in place after a carriage return: filled is done*40/total, printed as
// that many '=' from the literal followed by spaces, so 500 of 2000 frames shows 10 marks and 25%.
// A zero total shows a full bar at 100%.
void show_progress(uint64_t done, uint64_t total) {
    constexpr int kWidth = 40;
    const int filled = total ? static_cast<int>(done * kWidth / total) : kWidth;
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "========================================", kWidth - filled, "",
                 total ? static_cast<int>(done * 100 / total) : 100);
    std::fflush(stderr);
}

// Formats as minutes:seconds, with the seconds zero-padded and given one decimal: 125.37 gives
// whole 125, minutes 2 and remainder 5.37, printed as "2:05.4".
std::string clock_text(double seconds) {
    char text[32];
    const auto whole = static_cast<long>(seconds);
    std::snprintf(text, sizeof text, "%ld:%04.1f", whole / 60, seconds - static_cast<double>(whole / 60 * 60));
    return text;
}
}  // namespace

int xm_render(const std::vector<std::string>& args) {
    XmOptions options;
    if (!parse_xm_options(args, true, kUsage, &options)) return 2;
    SongSource source;
    if (!song_source_load(options.file, &source)) return 1;

    uint64_t total_frames;
    // A given length is rounded to whole frames, so 2.5 s at 44100 Hz is 110250 frames. Otherwise
    // the song is measured at the output rate, up to an hour.
    if (options.seconds > 0) {
        total_frames = static_cast<uint64_t>(std::llround(options.seconds * options.rate));
    } else {
        music_set_rate(source.module, options.rate);
        const SongLength length = music_measure_length(source.module, 3600);
        if (length.capped) std::fprintf(stderr, "quillfen-xm: the song does not repeat within an hour; rendering one hour\n");
        total_frames = static_cast<uint64_t>(length.frames);
    }

    WavWriter wav;
    if (!wav.open(options.output, options.rate)) {
        std::fprintf(stderr, "quillfen-xm: %s: cannot write: %s\n", options.output.c_str(), std::strerror(errno));
        song_source_free(&source);
        return 1;
    }
    // The bar is drawn only when stderr is a terminal, so redirected output gets no
    // carriage-return lines.
    const bool progress = isatty(STDERR_FILENO);
    const auto started = std::chrono::steady_clock::now();
    music_render_start(source.module, options.rate);
    uint64_t done = 0;
    uint64_t blocks = 0;
    bool ok = true;
    while (done < total_frames && ok) {
        const int16_t* pcm = music_render_block(source.module);
        // Each block is block_frames long, and the last one is cut to the frames still owed, so
        // the file holds exactly total_frames.
        const uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(source.module->play->geometry.block_frames), total_frames - done);
        ok = wav.write(pcm, take);
        done += take;
        if (progress && ++blocks % 64 == 0) show_progress(done, total_frames);
    }
    music_render_stop(source.module);
    song_source_free(&source);
    // close is evaluated before ok, so the file is closed even after a failed write, and a failed
    // close also counts as a failure.
    ok = wav.close() && ok;
    if (progress) {
        show_progress(total_frames, total_frames);
        std::fputc('\n', stderr);
    }
    if (!ok) {
        std::fprintf(stderr, "quillfen-xm: %s: write failed\n", options.output.c_str());
        return 1;
    }
    const double taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double audio = static_cast<double>(total_frames) / options.rate;
    // The speed ratio is printed as 0 when no elapsed time was measured, which avoids dividing by
    // zero.
    std::fprintf(stderr, "quillfen-xm: wrote %s: %s of audio in %.2f s (%.0fx real time)\n", options.output.c_str(),
                 clock_text(audio).c_str(), taken, taken > 0 ? audio / taken : 0.0);
    return 0;
}
