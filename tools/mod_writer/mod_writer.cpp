/*
 * Builds the bytes of a MOD file in memory from a Song: title, sample headers, order table,
 * signature, pattern cells, then the raw sample data, with 16-bit values stored high byte first.
 * An empty signature selects the 15-sample layout, which has no signature field; any other
 * signature gets 31 sample headers and its four bytes after the order table.
 */
#include "mod_writer.h"

#include <algorithm>

namespace modw {
namespace {
constexpr uint16_t kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                   428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                   214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

void put_text(std::vector<uint8_t>& out, const std::string& text, size_t size) {
    for (size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

void put_word(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

// Packs one cell into four bytes, splitting the sample number across two nibbles; for example
// sample 0x13, period 428 (0x1AC), effect 0xC, param 0x40 gives 11 AC 3C 40.
void put_cell(std::vector<uint8_t>& out, const Cell& c) {
    out.push_back(static_cast<uint8_t>((c.sample & 0xF0) | (c.period >> 8 & 0x0F)));
    out.push_back(static_cast<uint8_t>(c.period & 0xFF));
    out.push_back(static_cast<uint8_t>((c.sample & 0x0F) << 4 | (c.effect & 0x0F)));
    out.push_back(c.param);
}
}  // namespace

// Out-of-range notes are clamped, so note 40 gives 113 and note -1 gives 856.
uint16_t period(int note) { return kPeriods[std::clamp(note, 0, 35)]; }

Sample square_sample(int frames, bool looped) {
    Sample s;
    // The sign flips every 8 frames, so one square cycle spans 16 frames.
    for (int i = 0; i < frames; ++i) s.data.push_back(static_cast<int8_t>((i / 8) % 2 ? 100 : -100));
    // The loop spans the whole sample in words; an odd frame count leaves its last byte outside
    // the loop.
    if (looped) s.loop_words = static_cast<uint16_t>(frames / 2);
    return s;
}

std::vector<uint8_t> write(const Song& song) {
    std::vector<uint8_t> out;
    const bool old = song.signature.empty();
    const int sample_count = old ? 15 : 31;
    put_text(out, song.name, 20);
    for (int i = 0; i < sample_count; ++i) {
        // Slots beyond the given samples are written as a default Sample with no name and no data.
        const Sample s = i < static_cast<int>(song.samples.size()) ? song.samples[static_cast<size_t>(i)] : Sample{};
        put_text(out, s.name, 22);
        put_word(out, s.length_words.value_or(static_cast<uint16_t>(s.data.size() / 2)));
        out.push_back(s.finetune);
        out.push_back(s.volume);
        put_word(out, s.loop_start);
        put_word(out, s.loop_words);
    }
    out.push_back(song.song_length.value_or(static_cast<uint8_t>(song.orders.size())));
    out.push_back(song.restart);
    // The order table is always 128 bytes: orders past 128 are dropped and missing ones are zero.
    for (int i = 0; i < 128; ++i) out.push_back(i < static_cast<int>(song.orders.size()) ? song.orders[static_cast<size_t>(i)] : 0);
    if (!old) put_text(out, song.signature, 4);
    const bool flt8 = song.signature == "FLT8";
    for (const auto& pattern : song.patterns) {
        if (flt8) {
            for (int half = 0; half < 2; ++half) {
                for (int r = 0; r < 64; ++r) {
                    // An FLT8 pattern holds 8 channels per row; channels 0-3 of all 64 rows are
                    // written first, then channels 4-7.
                    for (int c = 0; c < 4; ++c) put_cell(out, pattern[static_cast<size_t>(r * 8 + half * 4 + c)]);
                }
            }
            continue;
        }
        for (const Cell& c : pattern) put_cell(out, c);
    }
    // Sample data follows only for samples that got a header, in the same order.
    for (int i = 0; i < std::min<int>(sample_count, static_cast<int>(song.samples.size())); ++i) {
        for (int8_t b : song.samples[static_cast<size_t>(i)].data) out.push_back(static_cast<uint8_t>(b));
    }
    return out;
}

}  // namespace modw
