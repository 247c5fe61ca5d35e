/*
 * Walks the arguments once, left to right: the two display options set flags in the caller's
 * DisplayMode, --help (or -h) and --version print to stdout and stop at once with 0, and an
 * unknown option or an unavailable --window prints to stderr and stops with 2. Only when every
 * argument is accepted does it return -1, the signal to run.
 */
#include "host/command_line.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr const char* kUsage = "usage: quillfen [--window] [--pixel-exact] [--help] [--version]\n";
constexpr const char* kHelp =
    "  Plays the Quillfen presentation with its music; Escape ends it.\n"
    "  --window       a resizable 640x480 window instead of the full screen\n"
    "  --pixel-exact  draw at 640x480 and scale that picture, instead of drawing\n"
    "                 at the largest 4:3 size the screen holds\n"
    "  --help         this text\n"
    "  --version      the version\n";
}  // namespace

int host_parse_command_line(int argc, const char* const* argv, DisplayMode* mode) {
    // Index 0 is the program name, so parsing starts at 1; the first argument that ends parsing
    // leaves any later ones unread.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--window") == 0) {
            if (!display_mode_window_available()) {
                std::fprintf(stderr, "quillfen: --window is not available in this build; it draws full screen\n");
                return 2;
            }
            mode->windowed = true;
        } else if (std::strcmp(arg, "--pixel-exact") == 0) {
            mode->pixel_exact = true;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        } else if (std::strcmp(arg, "--version") == 0) {
            std::printf("quillfen %s\n", QF_VERSION);
            return 0;
        } else {
            std::fprintf(stderr, "quillfen: unknown option '%s'\n%s", arg, kUsage);
            return 2;
        }
    }
    return -1;
}
