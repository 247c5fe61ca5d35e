// The names an XM file carries: the song's title, the tracker that saved
// it, and the instrument and sample names, where trackers also keep their
// messages. Printable ASCII, trailing spaces removed.
#pragma once
#include <string>
#include <vector>

struct ModuleText {
    std::string name;
    std::string tracker;
    // What the player reports as the file's format, where the format has
    // kinds to tell apart (MOD's signatures); empty for XM.
    std::string format;
    std::vector<std::string> instruments;                 // 0-based here
    std::vector<std::vector<std::string>> samples;  // per instrument, one per sample slot
};

// A fixed-size text field as a name.
std::string module_text_field(const char* bytes, size_t size);
