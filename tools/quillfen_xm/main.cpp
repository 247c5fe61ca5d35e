// quillfen-xm: the presentation's module player on its own.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"

namespace {
constexpr const char* kUsage = "usage: quillfen-xm info FILE\n       quillfen-xm --help\n";

constexpr const char* kHelp =
    "quillfen-xm - the Quillfen module player on its own\n"
    "\n"
    "  quillfen-xm info FILE\n"
    "      Loads an XM module and prints what the player sees in it as\n"
    "      'key: value' lines: channels, orders, restart, patterns,\n"
    "      instruments, samples, frequency table, speed and tempo.\n"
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
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (command == "info") return xm_info(args);
    std::fprintf(stderr, "quillfen-xm: unknown command '%s'\n", command.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}
