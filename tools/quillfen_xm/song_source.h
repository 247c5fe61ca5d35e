// Loads the song a command names: a file, or the presentation's own song.
#pragma once
#include <string>
#include <vector>

#include "music/module.h"

struct SongSource {
    std::string label;           // the file name, or "embedded song"
    std::vector<uint8_t> image;  // the file's bytes (empty for the embedded song)
    Module* module = nullptr;
};

// Names the presentation's own song in place of a file.
constexpr const char* kEmbeddedSong = "--embedded";

// Reads and loads; on failure prints one line naming the file and why, and
// returns false.
bool song_source_load(const std::string& file, SongSource* source);
void song_source_free(SongSource* source);
// The song name stored in the image's header.
std::string song_source_title(const SongSource& source);
