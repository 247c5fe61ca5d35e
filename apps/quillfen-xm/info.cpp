// quillfen-xm info: what the player sees in a song, as key: value lines.
#include <cstdio>

#include "commands.h"
#include "options.h"
#include "song_file.h"

namespace {
constexpr const char* kUsage = "usage: quillfen-xm info FILE... [--instruments] [--profile exact|tracker]\n";

void print_instruments(qfxm_player* player, int count) {
    for (int i = 1; i <= count; ++i) {
        std::printf("instrument %d: %s\n", i, qfxm_instrument_name(player, i));
        const int samples = qfxm_sample_count(player, i);
        for (int s = 0; s < samples; ++s) std::printf("  sample %d: %s\n", s, qfxm_sample_name(player, i, s));
    }
}

namespace {
// The format with the channel count in its brackets: "MOD (M.K., 4 channels)".
std::string format_line(const qfxm_player* player, int channels) {
    std::string name = qfxm_format_name(player);
    const std::string count = std::to_string(channels) + " channels";
    if (!name.empty() && name.back() == ')') return name.substr(0, name.size() - 1) + ", " + count + ")";
    return name + " (" + count + ")";
}
}  // namespace

// One song's lines, after a blank line when another song's came before;
// false (the reason printed on stderr, nothing on stdout) when it cannot be loaded.
bool print_info(const XmOptions& options, const std::string& file, bool after_another) {
    // Whatever came before is out before this song's reason, should it fail.
    std::fflush(stdout);
    SongFile song;
    if (!song_file_load(file, 44100, options.profile, &song)) return false;
    if (after_another) std::putchar('\n');
    qfxm_info info;
    qfxm_get_info(song.player, &info);
    std::printf("file: %s\n", song.label.c_str());
    std::printf("name: %s\n", info.name);
    std::printf("tracker: %s\n", info.tracker);
    std::printf("format: %s\n", format_line(song.player, info.channels).c_str());
    std::printf("channels: %d\n", info.channels);
    std::printf("orders: %d\n", info.orders);
    std::printf("restart: %d\n", info.restart);
    std::printf("patterns: %d\n", info.patterns);
    std::printf("instruments: %d\n", info.instruments);
    std::printf("samples: %d\n", info.samples);
    std::printf("frequency table: %s\n", info.linear_table ? "linear" : "amiga");
    std::printf("speed: %d\n", info.speed);
    std::printf("tempo: %d\n", info.tempo);
    const auto seconds = static_cast<long long>(info.seconds);
    std::printf("length: %lld:%02lld%s\n", seconds / 60, seconds % 60,
                info.endless ? " (capped: the song does not repeat within an hour)" : "");
    std::printf("mixer: %s\n", qfxm_mixer_path());
    std::printf("profile: %s\n", qfxm_profile_name(qfxm_get_profile(song.player)));
    if (options.instruments) print_instruments(song.player, info.instruments);
    song_file_free(&song);
    return true;
}
}  // namespace

int xm_info(const std::vector<std::string>& args) {
    XmOptions options;
    if (!parse_xm_options(args, kOptInstruments | kOptFiles, kUsage, &options)) return 2;
    int status = 0;
    bool printed = false;
    for (const std::string& file : options.files) {
        if (print_info(options, file, printed)) {
            printed = true;
        } else {
            status = 1;
        }
    }
    return status;
}
