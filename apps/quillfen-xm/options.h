// Command-line options of the render, play and info commands.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "quillfen/xm.h"

struct XmOptions {
    std::vector<std::string> files;  // one for render; info and play take several
    std::string output;     // render: a path, or "-" for standard output
    double seconds = -1;    // -1: by passes
    unsigned rate = 44100;
    int passes = -1;        // -1: the command's default
    double fade = 0;        // render: seconds of fade-out at the end
    bool float_output = false;
    std::vector<int> muted;   // 1-based, as given
    std::vector<int> soloed;  // 1-based, as given
    int order = 0;
    double start = -1;         // seconds into the song to start at; -1: the start
    bool quiet = false;        // play: the status line, not the view
    bool instruments = false;  // info: list the names
    int profile = -1;          // a QFXM_PROFILE_; -1: tracker for files, exact for --embedded
    int stereo = 100;          // stereo separation in percent; 100: the song as written
    bool shuffle = false;      // play: the songs in a random order
    bool loop = false;         // play: the list again from its start, for ever
};

// Which options a command takes.
enum XmOptionSet : unsigned {
    kOptOutput = 1,
    kOptTiming = 2,   // --seconds --rate --passes --mute --solo --order --start
    kOptRender = 4,   // --fade --float
    kOptInstruments = 8,
    kOptQuiet = 16,
    kOptFiles = 32,   // more than one FILE
    kOptList = 64,    // --shuffle --loop
    kOptStereo = 128,
};

// Parses the FILEs and the options the command allows; prints a usage error
// and returns false on anything else.
bool parse_xm_options(const std::vector<std::string>& args, unsigned allowed, const char* usage, XmOptions* options);

// Applies --stereo, --order, --mute, --solo and --start to a loaded song
// (after its passes are set), checking them against it. For one song, prints
// a usage error and returns false when one does not fit. One of several
// songs (lenient) takes what fits it: channels beyond its own and an order
// beyond its last are left out for it, as the same options have to serve
// songs of every size; a --start beyond its passes leaves nothing to play,
// so it returns false with the reason in why and prints nothing.
bool apply_song_options(const XmOptions& options, qfxm_player* player, const char* usage, bool lenient = false,
                        std::string* why = nullptr);

bool usage_error(const char* usage, const std::string& why);
