// Loading the song a command names: a file, or --embedded for the song
// linked into the presentation.
#pragma once
#include <string>

#include "quillfen/xm.h"

constexpr const char* kEmbeddedSong = "--embedded";

struct SongFile {
    std::string label;  // the file name, or "embedded song"
    qfxm_player* player = nullptr;
};

// Loads the song for the rate; on failure says why on stderr (naming the
// file) and returns false.
bool song_file_load(const std::string& file, unsigned rate, SongFile* song);
void song_file_free(SongFile* song);
