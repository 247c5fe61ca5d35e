// MOD songs from the test-side writer that several tests play.
#pragma once
#include <cstdint>
#include <vector>

#include "mod_writer.h"

// A MOD song that moves in every way ProTracker's flow knows: a tempo
// taking over after its row's first tick, speeds, a pattern loop, a
// pattern delay beside a break, a jump, and notes with slides and delays.
inline std::vector<uint8_t> busy_mod_song() {
    modw::Song song;
    song.orders = {0, 1, 0};
    song.patterns = {std::vector<modw::Cell>(256), std::vector<modw::Cell>(256)};
    song.samples.push_back(modw::square_sample(4000, true));
    song.samples.push_back(modw::square_sample(3000, false));
    for (int p = 0; p < 2; ++p) {
        for (int r = 0; r < 64; r += 4) song.at(p, r, r / 4 % 4) = {modw::period((r + 7 * p) % 36), static_cast<uint8_t>(1 + r / 4 % 2), 0x4, 0x46};
    }
    song.at(0, 1, 0) = {0, 0, 0xE, 0x60};
    song.at(0, 3, 0) = {0, 0, 0xE, 0x62};
    song.at(0, 3, 1) = {0, 0, 0xF, 0x04};
    song.at(0, 5, 2) = {0, 0, 0xF, 0x91};
    song.at(0, 6, 3) = {modw::period(20), 2, 0xE, 0xD2};
    song.at(0, 9, 1) = {0, 0, 0xE, 0xE2};
    song.at(0, 9, 2) = {0, 0, 0xD, 0x12};
    song.at(1, 2, 1) = {modw::period(5), 1, 0x3, 0x08};
    song.at(1, 8, 3) = {0, 0, 0xF, 0x02};
    song.at(1, 20, 0) = {0, 0, 0xB, 0x00};
    return modw::write(song);
}
