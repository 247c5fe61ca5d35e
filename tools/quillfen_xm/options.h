// Command-line options shared by the render and play commands.
#pragma once
#include <string>
#include <vector>

struct XmOptions {
    std::string file;
    std::string output;
    double seconds = -1;  // -1: one pass of the song
    unsigned rate = 44100;
};

// Parses FILE and the options a command allows; prints a usage error and
// returns false on anything else.
bool parse_xm_options(const std::vector<std::string>& args, bool allow_output, const char* usage,
                      XmOptions* options);
