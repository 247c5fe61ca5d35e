// Builds Scream Tracker 3 (S3M) images in memory from a compact
// description, for the tests.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace s3mw {

struct Cell {
    uint8_t note = 255;  // as in the file: octave << 4 | semitone, 254 note cut, 255 none
    uint8_t instrument = 0;
    int volume = -1;  // -1 none, else 0..64
    char command = 0;  // 'A'..'Z', or 0 none
    uint8_t info = 0;
};

// A note as the file writes it: C-4 is note(4, 0).
constexpr uint8_t note(int octave, int semitone) { return static_cast<uint8_t>(octave << 4 | semitone); }

struct Pattern {
    std::vector<Cell> cells;  // 64 rows * channels, row-major
    Cell& at(int row, int channel, int channels);
};

struct Instrument {
    uint8_t type = 1;  // 1 sample, 2 and up Adlib
    std::string name;
    std::vector<int> frames;  // 8-bit -128..127 or 16-bit -32768..32767, signed
    bool sixteen_bit = false;
    bool loop = false;
    uint32_t loop_start = 0, loop_end = 0;
    uint8_t volume = 64;
    uint32_t c4speed = 8363;
    std::optional<uint32_t> length;  // a declared length other than the frames'
};

struct Song {
    std::string name;
    int channels = 4;  // enabled channels, left/right alternately
    std::vector<uint8_t> orders = {0};  // 254 and 255 as in the file
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
    uint8_t speed = 6, tempo = 125, global_volume = 64, master_volume = 0xB0;
    uint16_t flags = 0;
    uint16_t tracker = 0x1320;
    bool unsigned_samples = true;
    std::vector<int> pannings;  // 0..15 per channel, when given
};

std::vector<uint8_t> write(const Song& song);

}  // namespace s3mw
