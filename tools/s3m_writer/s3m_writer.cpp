/*
 * Lays out an S3M image in one growing byte vector: a 0x60-byte header, the order list, zeroed
 * slots for instrument and pattern parapointers, a 32-byte panning table, then instrument headers,
 * packed patterns and sample data, each block starting on a 16-byte boundary. Each slot is filled
 * once its block's offset is known, and sample offsets are patched into the instrument headers
 * afterwards through the saved header offsets. Multi-byte fields are written little-endian through
 * put16 and put32.
 */
#include "s3m_writer.h"

#include <algorithm>

namespace s3mw {
namespace {
void put16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Splits the value into two little-endian halves, so 0x12345678 is stored as 78 56 34 12.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    put16(out, at, value & 0xFFFF);
    put16(out, at + 2, value >> 16);
}

// Blocks start on 16-byte boundaries, as parapointers count them.
size_t align(std::vector<uint8_t>& out) {
    while (out.size() % 16) out.push_back(0);
    // Pads with zeros, and the returned offset divided by 16 is the parapointer: a 0x6A-byte image
    // grows to 0x70, giving pointer 7.
    return out.size();
}

// Each of the 64 rows ends in a zero byte. A non-empty cell starts with its channel ORed with 32
// for note and instrument, 64 for volume and 128 for a command, followed by only the flagged
// fields: channel 2 with a note and a volume gives 0x62, note, instrument, volume. Cells past the
// end of cells count as empty.
std::vector<uint8_t> pack(const Pattern& pattern, int channels) {
    std::vector<uint8_t> out;
    for (int row = 0; row < 64; ++row) {
        for (int c = 0; c < channels; ++c) {
            const size_t index = static_cast<size_t>(row * channels + c);
            if (index >= pattern.cells.size()) continue;
            const Cell& cell = pattern.cells[index];
            uint8_t what = static_cast<uint8_t>(c);
            if (cell.note != 255 || cell.instrument) what |= 32;
            if (cell.volume >= 0) what |= 64;
            if (cell.command) what |= 128;
            if (what == c) continue;
            out.push_back(what);
            if (what & 32) {
                out.push_back(cell.note);
                out.push_back(cell.instrument);
            }
            if (what & 64) out.push_back(static_cast<uint8_t>(cell.volume));
            if (what & 128) {
                // Command letters are stored 1-based, so 'A' is 1 and 'D' is 4.
                out.push_back(static_cast<uint8_t>(cell.command - 'A' + 1));
                out.push_back(cell.info);
            }
        }
        out.push_back(0);
    }
    return out;
}
}  // namespace

Cell& Pattern::at(int row, int channel, int channels) {
    const size_t index = static_cast<size_t>(row * channels + channel);
    // Grows to the full 64 rows on first use and never shrinks. For the index to land inside, row
    // must be below 64 and channel below channels.
    if (cells.size() <= index) cells.resize(static_cast<size_t>(64 * channels));
    return cells[index];
}

std::vector<uint8_t> write(const Song& song) {
    std::vector<uint8_t> out(0x60, 0);
    std::copy_n(song.name.begin(), std::min<size_t>(song.name.size(), 27), out.begin());
    out[0x1C] = 0x1A;
    out[0x1D] = 16;
    put16(out, 0x20, static_cast<uint32_t>(song.orders.size()));
    put16(out, 0x22, static_cast<uint32_t>(song.instruments.size()));
    put16(out, 0x24, static_cast<uint32_t>(song.patterns.size()));
    put16(out, 0x26, song.flags);
    put16(out, 0x28, song.tracker);
    put16(out, 0x2A, song.unsigned_samples ? 2 : 1);
    std::copy_n("SCRM", 4, out.begin() + 0x2C);
    out[0x30] = song.global_volume;
    out[0x31] = song.speed;
    out[0x32] = song.tempo;
    out[0x33] = song.master_volume;
    out[0x35] = song.pannings.empty() ? 0 : 252;
    // Enabled channels alternate left and right, so four channels get settings 0, 8, 1, 9; 255
    // disables the rest.
    for (int c = 0; c < 32; ++c) out[0x40 + c] = c < song.channels ? static_cast<uint8_t>((c % 2) * 8 + c / 2) : 255;
    out.insert(out.end(), song.orders.begin(), song.orders.end());
    const size_t instrument_pointers = out.size();
    out.resize(out.size() + 2 * song.instruments.size());
    const size_t pattern_pointers = out.size();
    out.resize(out.size() + 2 * song.patterns.size());
    for (int c = 0; c < 32; ++c) {
        const bool given = c < static_cast<int>(song.pannings.size());
        // 0x20 marks a panning value as given, and the 252 written at 0x35 tells a reader to use
        // this table.
        out.push_back(given ? static_cast<uint8_t>(0x20 | song.pannings[static_cast<size_t>(c)]) : 0);
    }
    std::vector<size_t> headers;
    for (size_t i = 0; i < song.instruments.size(); ++i) {
        const size_t at = align(out);
        headers.push_back(at);
        put16(out, instrument_pointers + 2 * i, static_cast<uint32_t>(at >> 4));
        out.resize(at + 0x50, 0);
        const Instrument& in = song.instruments[i];
        out[at] = in.type;
        put32(out, at + 0x10, in.length.value_or(static_cast<uint32_t>(in.frames.size())));
        put32(out, at + 0x14, in.loop_start);
        put32(out, at + 0x18, in.loop_end);
        out[at + 0x1C] = in.volume;
        out[at + 0x1F] = static_cast<uint8_t>((in.loop ? 1 : 0) | (in.sixteen_bit ? 4 : 0));
        put32(out, at + 0x20, in.c4speed);
        std::copy_n(in.name.begin(), std::min<size_t>(in.name.size(), 27), out.begin() + static_cast<long>(at + 0x30));
        std::copy_n(in.type == 1 ? "SCRS" : "SCRI", 4, out.begin() + static_cast<long>(at + 0x4C));
    }
    for (size_t p = 0; p < song.patterns.size(); ++p) {
        const size_t at = align(out);
        put16(out, pattern_pointers + 2 * p, static_cast<uint32_t>(at >> 4));
        const std::vector<uint8_t> packed = pack(song.patterns[p], song.channels);
        out.resize(at + 2);
        // The stored length counts its own two bytes, so a pattern that packs to 64 bytes records
        // 66.
        put16(out, at, static_cast<uint32_t>(packed.size() + 2));
        out.insert(out.end(), packed.begin(), packed.end());
    }
    for (size_t i = 0; i < song.instruments.size(); ++i) {
        const Instrument& in = song.instruments[i];
        if (in.type != 1) continue;
        const size_t at = align(out);
        // The sample pointer is offset >> 4 as 24 bits, with the high byte at 0x0D and the low
        // word at 0x0E: offset 0x123450 gives 0x01 and 0x2345.
        out[headers[i] + 0x0D] = static_cast<uint8_t>(at >> 20);
        put16(out, headers[i] + 0x0E, static_cast<uint32_t>((at >> 4) & 0xFFFF));
        // Unsigned output flips the sign bit, so 8-bit -128 becomes 0x00 and 127 becomes 0xFF,
        // which matches the format word written at 0x2A.
        const uint32_t flip = song.unsigned_samples ? (in.sixteen_bit ? 0x8000 : 0x80) : 0;
        for (int frame : in.frames) {
            const auto value = static_cast<uint32_t>(frame) ^ flip;
            out.push_back(static_cast<uint8_t>(value));
            if (in.sixteen_bit) out.push_back(static_cast<uint8_t>(value >> 8));
        }
    }
    return out;
}

}  // namespace s3mw
