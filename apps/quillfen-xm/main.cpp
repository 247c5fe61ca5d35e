// quillfen-xm: the presentation's module player on its own.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "quillfen/xm.h"
#include "song_file.h"

namespace {
constexpr const char* kUsage =
    "usage: quillfen-xm info FILE... [--instruments] [--profile P]\n"
    "       quillfen-xm render FILE -o OUT.wav|- [--seconds S] [--passes N] [--rate HZ] [--fade S] [--float]\n"
    "                          [--mute 1,3 | --solo 2] [--order N | --start S] [--stereo PCT] [--profile P]\n"
    "       quillfen-xm play FILE... [--seconds S] [--passes N] [--rate HZ] [--mute 1,3 | --solo 2]\n"
    "                        [--order N | --start S] [--stereo PCT] [--shuffle] [--loop] [--quiet] [--profile P]\n"
    "       quillfen-xm --help | --version\n"
    "  P is exact or tracker\n";

constexpr const char* kHelp =
    "quillfen-xm - the Quillfen module player on its own\n"
    "\n"
    "  quillfen-xm info FILE... [--instruments]\n"
    "      Loads each XM module and prints what the player sees in it as\n"
    "      'key: value' lines: name, tracker, channels, orders, restart,\n"
    "      patterns, instruments, samples, frequency table, speed, tempo,\n"
    "      length (one pass of the song: until it comes back to a row it has\n"
    "      played, with jumps and pattern loops followed), the mixer path and\n"
    "      the profile.\n"
    "      --instruments also lists the instrument and sample names, where\n"
    "      trackers keep their messages. Several songs are printed one after\n"
    "      another, a blank line between them.\n"
    "\n"
    "  quillfen-xm render FILE -o OUT.wav [options]\n"
    "      Renders the song into a WAV file without any audio device, sample\n"
    "      for sample what the device would be given. -o - writes the WAV to\n"
    "      standard output.\n"
    "      --passes N   passes of the song (default 1); --seconds S instead\n"
    "                   renders exactly that long\n"
    "      --rate HZ    1000 to 768000, default 44100\n"
    "      --fade S     fades out over the last S seconds\n"
    "      --float      32-bit float samples instead of 16-bit\n"
    "      --mute 1,3   channels (from 1) left out of the mix\n"
    "      --solo 2     only these channels\n"
    "      --order N    starts at order N (from 0), as a fresh start there\n"
    "      --start S    starts S seconds into the song, exactly as the render\n"
    "                   from the start goes on there\n"
    "      --stereo PCT stereo separation, 0 (mono) to 200 (twice as wide);\n"
    "                   100, the default, is the song as written\n"
    "\n"
    "  quillfen-xm play FILE... [options]\n"
    "      Plays the song on the default audio device, forever unless --passes\n"
    "      or --seconds say otherwise. At a terminal: a tracker view of the\n"
    "      playing pattern, a level meter per channel, order, pattern, row,\n"
    "      speed, tempo and time against the song's length. Otherwise, or with\n"
    "      --quiet, a status line on standard error. Keys: space pauses; left\n"
    "      and right go one order back and on; up and down, or , and ., ten\n"
    "      seconds back and on; 1-9 and 0 mute channels 1-10; q or Ctrl-C\n"
    "      stops. Takes render's options but -o, --fade and --float.\n"
    "      Several songs play one after another, each once unless --passes or\n"
    "      --seconds say otherwise (they apply to each song), the view's title\n"
    "      saying which of how many (2/5); n and p go to the next and the\n"
    "      previous song. A song that cannot be loaded is skipped with its\n"
    "      reason. --shuffle plays them in a random order, --loop plays the\n"
    "      list again from its start, for ever. --mute, --solo, --order and\n"
    "      --start apply to each song: channels and an order a song lacks are\n"
    "      left out for it, and a song shorter than --start is passed over.\n"
    "\n"
    "  FILE may be --embedded: the song linked into the presentation.\n"
    "\n"
    "  --profile exact|tracker, for every command: the rules the song plays\n"
    "      by. tracker plays it as FastTracker 2, the tracker XM comes from,\n"
    "      played it (and also loads XM 1.02 and 1.03 files and instruments of\n"
    "      more than 16 samples); exact plays it as the presentation does, bit\n"
    "      for bit. Files play in tracker by default, --embedded in exact.\n"
    "  The mixer's path (avx512, avx2, portable) can be chosen with the\n"
    "  environment variable QUILLFEN_MIXER; info and --version show it.\n"
    "\n"
    "Exit status: 0 done; 1 a file cannot be read or written, or is not a\n"
    "module the player accepts (the reason goes to stderr; info and play go on\n"
    "with the other songs); 2 wrong usage.\n";
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("quillfen-xm %s (mixer: %s; profile: %s for files, %s for --embedded)\n", qfxm_version(),
                    qfxm_mixer_path(), qfxm_profile_name(song_file_default_profile("")),
                    qfxm_profile_name(song_file_default_profile(kEmbeddedSong)));
        return 0;
    }
    if (command == "info") return xm_info(args);
    if (command == "render") return xm_render(args);
    if (command == "play") return xm_play(args);
    std::fprintf(stderr, "quillfen-xm: unknown command '%s'\n", command.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}
