// quillfen-xm info: what the player sees in a song.
#include <cstdio>

#include "commands.h"
#include "music/block_fill.h"
#include "music/song_length.h"
#include "song_source.h"

namespace {
// A song that never comes back to a played row is measured only up to this many seconds and then
// reported as capped.
constexpr double kLengthCapSeconds = 3600;

// Sums the sample counts over the module's instruments.
int total_samples(const Module& m) {
    int total = 0;
    for (int i = 0; i < m.instrument_count; ++i) total += m.instruments[i].sample_count;
    return total;
}
}  // namespace

int xm_info(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: quillfen-xm info FILE\n");
        return 2;
    }
    SongSource source;
    if (!song_source_load(args[0], &source)) return 1;
    const Module& m = *source.module;
    std::printf("file: %s\n", source.label.c_str());
    std::printf("name: %s\n", song_source_title(source).c_str());
    std::printf("channels: %d\n", m.channel_count);
    std::printf("orders: %d\n", m.song_length);
    std::printf("restart: %d\n", m.restart_order);
    std::printf("patterns: %d\n", m.pattern_count);
    std::printf("instruments: %d\n", m.instrument_count);
    std::printf("samples: %d\n", total_samples(m));
    // Bit 0 of the module flags selects the linear frequency table; clear means the Amiga table.
    std::printf("frequency table: %s\n", (m.flags & 1) ? "linear" : "amiga");
    std::printf("speed: %d\n", m.default_speed);
    std::printf("tempo: %d\n", m.default_bpm);
    // The length is counted in frames at the rate set here, and the division below uses the same
    // rate to get seconds: 5,512,500 frames gives 125 s, printed as 2:05.
    music_set_rate(source.module, 44100);
    const SongLength length = music_measure_length(source.module, kLengthCapSeconds);
    const int64_t seconds = length.frames / 44100;
    std::printf("length: %lld:%02lld%s\n", static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60),
                length.capped ? " (capped: the song does not repeat within an hour)" : "");
    song_source_free(&source);
    return 0;
}
