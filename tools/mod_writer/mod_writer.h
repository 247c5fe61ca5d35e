// Builds MOD images in memory from a compact description. Used by the tests.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace modw {

struct Cell {
    uint16_t period = 0;  // 0: no note
    uint8_t sample = 0;   // 1-31, 0 none
    uint8_t effect = 0;   // 0-F
    uint8_t param = 0;
};

struct Sample {
    std::string name;
    std::vector<int8_t> data;
    uint8_t finetune = 0;  // the low nibble as stored
    uint8_t volume = 64;
    uint16_t loop_start = 0;  // words (bytes in a 15-sample module)
    uint16_t loop_words = 1;  // 1: no loop
    std::optional<uint16_t> length_words;  // a declared length other than the data's
};

struct Song {
    std::string name = "test";
    std::string signature = "M.K.";  // empty: a 15-sample module
    int channels = 4;
    std::vector<uint8_t> orders = {0};
    uint8_t restart = 127;
    std::optional<uint8_t> song_length;  // other than orders.size()
    std::vector<std::vector<Cell>> patterns = {std::vector<Cell>(64 * 4)};  // 64 rows * channels each
    std::vector<Sample> samples;  // up to 31 (15)
    Cell& at(int pattern, int row, int channel) { return patterns[pattern][row * channels + channel]; }
};

// ProTracker's period of a note 0 (C-1) to 35 (B-3) at finetune 0.
uint16_t period(int note);
// A sample of `frames` frames of a square wave.
Sample square_sample(int frames, bool looped);
std::vector<uint8_t> write(const Song& song);

}  // namespace modw
