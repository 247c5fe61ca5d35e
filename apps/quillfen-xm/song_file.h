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

// The profile a song plays in unless the command line names one: files as
// their tracker played them, the presentation's song as the presentation plays it.
int song_file_default_profile(const std::string& file);

// Loads the song for the rate in the profile (-1: the default one); on
// failure says why, naming the file, and returns false: in failure when
// given (for a caller that shows it itself), else on stderr.
bool song_file_load(const std::string& file, unsigned rate, int profile, SongFile* song,
                    std::string* failure = nullptr);
void song_file_free(SongFile* song);
