// Songs from the writer for the library's tests: a few channels of notes
// over several orders, built from a seed so each test song differs.
#pragma once
#include <cstdint>
#include <vector>

#include "xm_writer.h"

struct LibrarySong {
    xmw::Song song;
    std::vector<uint8_t> image() const { return xmw::write(song); }
};

// channels channels of notes over orders orders of two 16-row patterns;
// restart is the order the song goes on from after its last.
LibrarySong library_song(unsigned seed, int channels = 4, std::vector<uint8_t> orders = {0, 1, 0, 1},
                         uint16_t restart = 0);
// The same song with one channel's cells removed.
LibrarySong without_channel(LibrarySong s, int channel);
