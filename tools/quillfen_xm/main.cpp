// quillfen-xm: the presentation's module player on its own.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"

namespace {
// Printed to stderr on wrong usage, together with exit status 2; the full help text goes to stdout
// instead.
constexpr const char* kUsage =
    "usage: quillfen-xm info FILE\n"
    "       quillfen-xm render FILE -o OUT.wav [--seconds S] [--rate HZ]\n"
    "       quillfen-xm play FILE [--seconds S] [--rate HZ]\n"
    "       quillfen-xm --help\n";

constexpr const char* kHelp =
    "quillfen-xm - the Quillfen module player on its own\n"
    "\n"
    "  quillfen-xm info FILE\n"
    "      Loads an XM module and prints what the player sees in it as\n"
    "      'key: value' lines: channels, orders, restart, patterns,\n"
    "      instruments, samples, frequency table, speed, tempo and length\n"
    "      (one pass of the song: until it comes back to a row it has\n"
    "      played, with jumps and pattern loops followed).\n"
    "\n"
    "  quillfen-xm render FILE -o OUT.wav [--seconds S] [--rate HZ]\n"
    "      Renders the song into a 16-bit stereo WAV file without any audio\n"
    "      device, sample for sample what the device would be given. Without\n"
    "      --seconds it renders one pass of the song. The rate defaults to\n"
    "      44100 Hz (1000 to 768000).\n"
    "\n"
    "  quillfen-xm play FILE [--seconds S] [--rate HZ]\n"
    "      Plays the song on the default audio device with a status line of\n"
    "      order, row and song time. q or Ctrl-C stops; --seconds stops after\n"
    "      that long.\n"
    "\n"
    "  FILE may be --embedded: the song linked into the presentation.\n"
    "\n"
    "  quillfen-xm --help\n"
    "      This text.\n"
    "\n"
    "Exit status: 0 done; 1 the file cannot be read or is not a module the\n"
    "player accepts (the reason goes to stderr); 2 wrong usage.\n";
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    // The program name and the command are left out, so each command parses only its own
    // arguments: "quillfen-xm info song.xm" gives args {"song.xm"}.
    const std::vector<std::string> args(argv + 2, argv + argc);
    // Three spellings are accepted, and asking for help counts as success, so it exits 0.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // Each command returns its own exit status, which becomes the program's: 1 for an unreadable
    // or rejected song, 2 for wrong usage.
    if (command == "info") return xm_info(args);
    if (command == "render") return xm_render(args);
    if (command == "play") return xm_play(args);
    // Anything else, including an option given in place of a command, is wrong usage.
    std::fprintf(stderr, "quillfen-xm: unknown command '%s'\n", command.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}
