/*
 * Turns command-line words into an XmOptions and later fits those options to one loaded song.
 * parse_xm_options walks the arguments once, accepting only the options whose bit the command
 * passes in allowed and taking each option's value from the word after it. Every problem goes
 * through usage_error, which prints and returns false so callers can return its result directly.
 * apply_song_options runs on a loaded song, checks the channels and the order against
 * qfxm_get_info, then mutes and seeks; with lenient it drops what does not fit instead of failing.
 * All numeric options go through strtod, so whole-number options also accept forms like "2.0" or
 * "1e2".
 */
#include "options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
// The error texts below spell these limits out literally, so changing a limit means changing its
// message too.
constexpr int kMaxPasses = 1000;
constexpr double kMaxSeconds = 86400;

// The whole text must be consumed and the result finite: "" fails the empty test, "3x" stops short
// of the end, and "inf" or "nan" parse but fail isfinite. strtod skips leading whitespace, so " 3"
// is accepted. *value is written even when the text is refused.
bool parse_number(const std::string& text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && std::isfinite(*value);
}

// The range is checked on the double before the cast, so "1e10" is refused rather than overflowing
// int. "2.5" fails the floor test, while "3.0" gives 3; min and max are both inclusive.
bool parse_whole(const std::string& text, long min, long max, int* value) {
    double number = 0;
    if (!parse_number(text, &number) || number != std::floor(number) || number < min || number > max) return false;
    *value = static_cast<int>(number);
    return true;
}

// "1,3,4": channels counted from 1.
bool parse_channels(const std::string& text, std::vector<int>* channels) {
    // Example "1,3": the first comma is at 1, so "1" is parsed and start becomes 2; no comma
    // follows, substr(2, npos - 2) clamps to "3", and the call returns true. An empty piece fails
    // parse_number, so "1,,3", ",1" and "1," are refused. Duplicates are kept, and repeated
    // options append to the same list.
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        int channel = 0;
        if (!parse_whole(text.substr(start, comma - start), 1, 32, &channel)) return false;
        channels->push_back(channel);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}
}  // namespace

// Always false, so a parse step can end with return usage_error(...).
bool usage_error(const char* usage, const std::string& why) {
    std::fprintf(stderr, "quillfen-xm: %s\n%s", why.c_str(), usage);
    return false;
}

// Later values of the same option replace earlier ones, except --mute and --solo, which append. An
// option whose bit is not in allowed is not matched here and falls through to the unknown-option
// branch.
bool parse_xm_options(const std::vector<std::string>& args, unsigned allowed, const char* usage, XmOptions* o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool has_value = i + 1 < args.size();
        const std::string value = has_value ? args[i + 1] : "";
        double number = 0;
        const bool timing = allowed & kOptTiming;
        const bool render = allowed & kOptRender;
        if (arg == "-o" && (allowed & kOptOutput)) {
            // An empty name is refused because an empty output is what the check after the loop
            // reads as "no -o given".
            if (!has_value || value.empty()) return usage_error(usage, "-o needs a file name, or - for standard output");
            o->output = args[++i];
        } else if (arg == "--seconds" && timing) {
            // 0 is refused because a non-positive seconds value is the "by passes" default that
            // callers test with seconds > 0.
            if (!has_value || !parse_number(args[++i], &number) || !(number > 0) || number > kMaxSeconds) {
                return usage_error(usage, "--seconds needs a number of seconds above 0 (at most 86400)");
            }
            o->seconds = number;
        } else if (arg == "--rate" && timing) {
            int rate = 0;
            if (!has_value || !parse_whole(args[++i], 1000, 768000, &rate)) {
                return usage_error(usage, "--rate needs a whole number of Hz from 1000 to 768000");
            }
            o->rate = static_cast<unsigned>(rate);
        } else if (arg == "--passes" && timing) {
            // Parsed straight into passes; when the option is absent, -1 stays and the command
            // picks its own default.
            if (!has_value || !parse_whole(args[++i], 1, kMaxPasses, &o->passes)) {
                return usage_error(usage, "--passes needs a whole number from 1 to 1000");
            }
        } else if (arg == "--order" && timing) {
            // 0 is accepted but does nothing, since only an order above 0 seeks; it is also not in
            // conflict with --start.
            if (!has_value || !parse_whole(args[++i], 0, 255, &o->order)) {
                return usage_error(usage, "--order needs an order number from 0");
            }
        } else if (arg == "--start" && timing) {
            // Unlike --seconds, 0 is accepted; it makes start non-negative, which counts as given
            // for the --order conflict, although only a start above 0 seeks.
            if (!has_value || !parse_number(args[++i], &number) || number < 0 || number > kMaxSeconds) {
                return usage_error(usage, "--start needs a number of seconds from 0 (at most 86400)");
            }
            o->start = number;
        } else if (arg == "--quiet" && (allowed & kOptQuiet)) {
            o->quiet = true;
        } else if ((arg == "--mute" || arg == "--solo") && timing) {
            // A reference picks the list, so one parse call serves both options.
            std::vector<int>& list = arg == "--mute" ? o->muted : o->soloed;
            if (!has_value || !parse_channels(args[++i], &list)) {
                return usage_error(usage, arg + " needs channels counted from 1, such as 1,3");
            }
        } else if (arg == "--fade" && render) {
            if (!has_value || !parse_number(args[++i], &number) || !(number > 0) || number > 3600) {
                return usage_error(usage, "--fade needs a number of seconds above 0 (at most 3600)");
            }
            o->fade = number;
        } else if (arg == "--float" && render) {
            o->float_output = true;
        } else if (arg == "--profile") {
            // --profile has no allowed bit: every command takes it. A missing value leaves the
            // name empty and ends in the error.
            const std::string name = has_value ? args[++i] : "";
            if (name == "exact") {
                o->profile = QFXM_PROFILE_EXACT;
            } else if (name == "tracker") {
                o->profile = QFXM_PROFILE_TRACKER;
            } else {
                return usage_error(usage, "--profile needs exact or tracker");
            }
        } else if (arg == "--instruments" && (allowed & kOptInstruments)) {
            o->instruments = true;
        } else if (arg == "--stereo" && (allowed & kOptStereo)) {
            if (!has_value || !parse_whole(args[++i], 0, 200, &o->stereo)) {
                return usage_error(usage, "--stereo needs a whole percent from 0 (mono) to 200 (100: as written)");
            }
        } else if (arg == "--shuffle" && (allowed & kOptList)) {
            o->shuffle = true;
        } else if (arg == "--loop" && (allowed & kOptList)) {
            o->loop = true;
        } else if (arg == "--embedded" && (o->files.empty() || (allowed & kOptFiles))) {
            // Tested before the dash rule so that --embedded counts as a file, under the same
            // one-file limit as a path.
            o->files.push_back(arg);
        } else if (!arg.empty() && arg[0] == '-') {
            // This is also where options the command does not allow end up, reported as unknown.
            return usage_error(usage, "unknown option '" + arg + "'");
        } else if (o->files.empty() || (allowed & kOptFiles)) {
            o->files.push_back(arg);
        } else {
            // Only commands without kOptFiles reach this: render's second FILE.
            return usage_error(usage, "more than one file given");
        }
    }
    // These checks come after the loop, so options and files can appear in any order.
    if (o->files.empty()) return usage_error(usage, "no song given");
    if ((allowed & kOptOutput) && o->output.empty()) return usage_error(usage, "no output given (-o OUT.wav, or -o -)");
    if (!o->muted.empty() && !o->soloed.empty()) return usage_error(usage, "--mute and --solo cannot be combined");
    // Times count from the song's start; an order is a fresh start elsewhere.
    if (o->start >= 0 && o->order > 0) return usage_error(usage, "--start and --order cannot be combined");
    return true;
}

bool apply_song_options(const XmOptions& o, qfxm_player* player, const char* usage, bool lenient, std::string* why) {
    // At 100 the library is not even asked: the sound stays the song's, bit for bit.
    if (o.stereo != 100) qfxm_set_stereo_separation(player, o.stereo);
    // With the defaults (stereo 100, nothing muted or soloed, order 0, start -1), nothing is
    // touched and qfxm_get_info is never called. The stereo step comes before this return, so it
    // still applies.
    if (o.muted.empty() && o.soloed.empty() && o.order == 0 && o.start <= 0) return true;
    // The song's length is measured on the first qfxm_get_info: only asked
    // for when there are options to check against the song.
    qfxm_info info;
    qfxm_get_info(player, &info);
    // Only one of the lists can be non-empty, since parsing refuses both at once; strict mode
    // fails on the first channel beyond the song.
    for (int channel : o.muted.empty() ? o.soloed : o.muted) {
        if (channel > info.channels && !lenient) {
            return usage_error(usage, "channel " + std::to_string(channel) + " is beyond the song's " +
                                          std::to_string(info.channels) + " channels");
        }
    }
    // The order is checked only when above 0, so info.orders - 1 in the message is a real last
    // order.
    if (o.order > 0 && o.order >= info.orders && !lenient) {
        return usage_error(usage, "--order " + std::to_string(o.order) + " is beyond the song's " +
                                      std::to_string(info.orders) + " orders (0 to " + std::to_string(info.orders - 1) + ")");
    }
    // Channels are 1-based here but 0-based for the library; lenient mode silently skips those
    // beyond the song.
    for (int channel : o.muted) {
        if (channel <= info.channels) qfxm_mute_channel(player, channel - 1, 1);
    }
    // A solo of channels this song lacks leaves no solo, rather than a silent song.
    if (std::any_of(o.soloed.begin(), o.soloed.end(), [&](int channel) { return channel <= info.channels; })) {
        // Every channel is muted and then the soloed ones are unmuted. Example: an 8-channel song
        // with --solo 2,3 mutes indexes 0 to 7, then unmutes 1 and 2.
        for (int c = 0; c < info.channels; ++c) qfxm_mute_channel(player, c, 1);
        for (int channel : o.soloed) qfxm_mute_channel(player, channel - 1, 0);
    }
    // The order seek is a fresh start there, done after the mutes; it never meets a --start seek
    // because parsing forbids both.
    if (o.order > 0 && o.order < info.orders) qfxm_seek_order(player, o.order);
    // A non-zero result means the time lies beyond the passes already set on the song.
    if (o.start > 0 && qfxm_seek_seconds(player, o.start) != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "--start %g is beyond the end of the song's passes", o.start);
        // In strict mode the usage error is printed; in lenient mode nothing is printed, and the
        // reason goes to why only when the caller passed one.
        if (!lenient) return usage_error(usage, text);
        if (why) *why = text;
        return false;
    }
    return true;
}
