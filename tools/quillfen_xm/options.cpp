/*
 * Parses the arguments of the render and play commands into XmOptions in one pass from left to
 * right. The first argument that is not an option, or --embedded, becomes the song; -o is
 * recognised only when the caller allows an output file. Every error prints its reason followed by
 * the caller's usage text and returns false.
 */
#include "options.h"

#include <cstdio>
#include <cstdlib>

#include "music/output.h"

namespace {
bool parse_number(const std::string& text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    // The whole text must be consumed, so "12s" and an empty string are rejected, while "1e3"
    // reads as 1000.
    return !text.empty() && end && *end == '\0';
}

bool usage_error(const char* usage, const std::string& why) {
    std::fprintf(stderr, "quillfen-xm: %s\n%s", why.c_str(), usage);
    return false;
}
}  // namespace

bool parse_xm_options(const std::vector<std::string>& args, bool allow_output, const char* usage,
                      XmOptions* options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool has_value = i + 1 < args.size();
        double number = 0;
        if (arg == "-o" && allow_output) {
            if (!has_value) return usage_error(usage, "-o needs a file name");
            options->output = args[++i];
        } else if (arg == "--seconds") {
            // Written as !(number > 0) so that "nan", which strtod accepts, also fails the check.
            if (!has_value || !parse_number(args[++i], &number) || !(number > 0) || number > 86400) {
                return usage_error(usage, "--seconds needs a number of seconds above 0 (at most 86400)");
            }
            options->seconds = number;
        } else if (arg == "--rate") {
            if (!has_value || !parse_number(args[++i], &number) || number < kMinOutputRate ||
                number > kMaxOutputRate || number != static_cast<unsigned>(number)) {
                return usage_error(usage, "--rate needs a whole number of Hz from 1000 to 768000");
            }
            options->rate = static_cast<unsigned>(number);
        } else if (arg == "--embedded" && options->file.empty()) {
            options->file = arg;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return usage_error(usage, "unknown option '" + arg + "'");
        } else if (options->file.empty()) {
            options->file = arg;
        } else {
            return usage_error(usage, "more than one file given");
        }
    }
    if (options->file.empty()) return usage_error(usage, "no song given");
    if (allow_output && options->output.empty()) return usage_error(usage, "no output file given (-o OUT.wav)");
    return true;
}
