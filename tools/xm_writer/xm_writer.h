// Builds XM images in memory from a compact description. Used by the tests,
// the benchmarks, the fuzz seeds and the song generator.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace xmw {

struct Cell {
    uint8_t note = 0;  // 1-96, 97 key-off (as in the file)
    uint8_t instrument = 0;
    uint8_t volume = 0;
    uint8_t effect = 0;
    uint8_t param = 0;
};

enum class Coding { packed, unpacked, no_data };

struct Pattern {
    uint16_t rows = 64;
    std::vector<Cell> cells;  // rows * channels, row-major; missing cells are empty
    Coding coding = Coding::packed;
    Cell& at(int row, int channel, int channels);
};

struct Envelope {
    std::vector<std::pair<uint16_t, uint16_t>> points;  // (tick, value)
    uint8_t sustain = 0, loop_start = 0, loop_end = 0;
    uint8_t flags = 0;  // bit 0 on, bit 1 sustain, bit 2 loop
    std::optional<uint8_t> count;  // stored point count, when not points.size()
};

enum LoopType : uint8_t { no_loop = 0, forward_loop = 1, pingpong_loop = 2 };

struct Sample {
    std::vector<int> frames;  // 8-bit samples: -128..127; 16-bit: -32768..32767
    bool sixteen_bit = false;
    uint8_t loop = no_loop;  // the type byte's loop bits
    uint32_t loop_start = 0, loop_length = 0;  // in frames
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relative_note = 0;
    std::string name;
    std::optional<uint32_t> length_bytes;  // a declared length other than the data's
    std::optional<std::vector<uint8_t>> raw_data;  // bytes stored as they are, no delta coding
};

struct Instrument {
    std::string name;
    std::vector<Sample> samples;
    std::array<uint8_t, 96> sample_map{};
    Envelope volume, panning;
    uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
    uint16_t fadeout = 0;
    std::optional<uint32_t> header_size;  // default 263 with samples, 29 without
    std::optional<uint16_t> sample_count;  // a declared count other than samples.size()
};

struct Song {
    std::string name = "test";
    uint16_t channels = 4;
    std::vector<uint8_t> orders = {0};
    uint16_t restart = 0;
    uint16_t flags = 1;
    uint16_t speed = 6, bpm = 125;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
    uint32_t header_size = 276;
    // 0x0104 writes the layout of today's trackers. 0x0102 and 0x0103 write
    // the older one: every instrument's headers, then the patterns, then all
    // sample data; 0x0102 also stores a pattern's rows, less one, in a byte.
    uint16_t version = 0x0104;
    std::optional<uint16_t> song_length;    // default orders.size()
    std::optional<uint16_t> pattern_count;  // default patterns.size()
    std::optional<uint16_t> instrument_count;
    // Every pattern's declared header length, when not the layout's; a
    // longer one is padded with zero bytes before the data.
    std::optional<uint32_t> pattern_header_size;
    std::string trailer;  // bytes after the last instrument
};

std::vector<uint8_t> write(const Song& song);

// Small helpers for descriptions.
Sample sine_sample(int frames, int period, bool sixteen_bit, int amplitude);
Instrument single_sample_instrument(Sample sample);

}  // namespace xmw
