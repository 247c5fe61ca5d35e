#include "xm_writer.h"

#include <cmath>

namespace xmw {
namespace {
class Bytes {
public:
    // Each integer is written least significant byte first; u8 keeps only the low 8 bits, so
    // u16(0x1234) emits 0x34 then 0x12.
    void u8(uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(uint32_t v) {
        u16(v);
        u16(v >> 16);
    }
    // Emits exactly size bytes: a longer string is cut, a shorter one is padded with zeros.
    void text(const std::string& s, size_t size) {
        for (size_t i = 0; i < size; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    // Only grows the buffer and never truncates what is already written.
    void pad_to(size_t size) {
        while (out.size() < size) u8(0);
    }
    std::vector<uint8_t> out;
};

// Unpacked cells take five bytes each. A packed cell takes a mask byte with bit 7 set, plus bit i
// for each nonzero field, followed by only those nonzero fields. For example, note 49 with
// instrument 1 gives 0x83, 49, 1, and an empty cell gives the single byte 0x80.
void write_cell(Bytes& b, const Cell& cell, Coding coding) {
    if (coding == Coding::unpacked) {
        b.u8(cell.note);
        b.u8(cell.instrument);
        b.u8(cell.volume);
        b.u8(cell.effect);
        b.u8(cell.param);
        return;
    }
    const uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.param};
    uint8_t mask = 0x80;
    for (int i = 0; i < 5; ++i) {
        if (fields[i]) mask |= static_cast<uint8_t>(1 << i);
    }
    b.u8(mask);
    for (uint8_t field : fields) {
        if (field) b.u8(field);
    }
}

bool older_layout(uint16_t version) { return version == 0x0102 || version == 0x0103; }

// The cell data is built first so that its length can go in the header. Cells past the end of
// pattern.cells are written as empty, and no_data writes no cells and a data size of zero.
void write_pattern(Bytes& b, const Pattern& pattern, int channels, uint16_t version,
                   std::optional<uint32_t> header_size) {
    Bytes data;
    if (pattern.coding != Coding::no_data) {
        for (int i = 0; i < pattern.rows * channels; ++i) {
            write_cell(data, i < static_cast<int>(pattern.cells.size()) ? pattern.cells[i] : Cell{}, pattern.coding);
        }
    }
    // The header holds a 4-byte length, a packing byte, the row count and a 2-byte data size:
    // 4+1+2+2 = 9, or 8 when 0x0102 stores rows in one byte.
    const uint32_t fields = version == 0x0102 ? 8 : 9;
    const uint32_t header = header_size.value_or(fields);
    b.u32(header);
    b.u8(0);
    if (version == 0x0102) {
        b.u8(static_cast<uint32_t>(pattern.rows - 1));
    } else {
        b.u16(pattern.rows);
    }
    b.u16(static_cast<uint32_t>(data.out.size()));
    // A declared length above the fields' size is filled with zeros. A smaller one still writes
    // every field.
    for (uint32_t i = fields; i < header; ++i) b.u8(0);
    b.out.insert(b.out.end(), data.out.begin(), data.out.end());
}

void write_envelope_points(Bytes& b, const Envelope& envelope) {
    for (size_t i = 0; i < 12; ++i) {
        b.u16(i < envelope.points.size() ? envelope.points[i].first : 0);
        b.u16(i < envelope.points.size() ? envelope.points[i].second : 0);
    }
}

// Frames are delta-coded: each value is stored as its difference from the previous frame, masked
// to the sample width. Frames 10, 12, 9 give 10, 2, 0xFD in 8-bit. raw_data bypasses this.
std::vector<uint8_t> sample_bytes(const Sample& sample) {
    if (sample.raw_data) return *sample.raw_data;
    Bytes b;
    int previous = 0;
    for (int frame : sample.frames) {
        const int delta = frame - previous;
        previous = frame;
        if (sample.sixteen_bit) b.u16(static_cast<uint32_t>(delta) & 0xFFFF); else b.u8(static_cast<uint32_t>(delta) & 0xFF);
    }
    return b.out;
}

// The instrument's headers; its samples' data is appended to data, which
// the 1.04 layout writes right after them and the older one after the
// patterns.
void write_instrument_headers(Bytes& b, const Instrument& instrument, std::vector<uint8_t>* data) {
    const size_t start = b.out.size();
    // 29 bytes is the size, name, type and count. A full header reaches 241 bytes with the
    // sample-header size, the 96-entry map, both 48-byte envelope tables and the trailing bytes.
    // The remainder up to 263 is zero-padded.
    const uint32_t header_size = instrument.header_size.value_or(instrument.samples.empty() ? 29 : 263);
    b.u32(header_size);
    b.text(instrument.name, 22);
    b.u8(0);
    b.u16(instrument.sample_count.value_or(static_cast<uint16_t>(instrument.samples.size())));
    if (instrument.samples.empty()) {
        b.pad_to(start + header_size);
        return;
    }
    b.u32(40);
    for (uint8_t slot : instrument.sample_map) b.u8(slot);
    write_envelope_points(b, instrument.volume);
    write_envelope_points(b, instrument.panning);
    b.u8(instrument.volume.count.value_or(static_cast<uint8_t>(instrument.volume.points.size())));
    b.u8(instrument.panning.count.value_or(static_cast<uint8_t>(instrument.panning.points.size())));
    b.u8(instrument.volume.sustain);
    b.u8(instrument.volume.loop_start);
    b.u8(instrument.volume.loop_end);
    b.u8(instrument.panning.sustain);
    b.u8(instrument.panning.loop_start);
    b.u8(instrument.panning.loop_end);
    b.u8(instrument.volume.flags);
    b.u8(instrument.panning.flags);
    b.u8(instrument.vibrato_type);
    b.u8(instrument.vibrato_sweep);
    b.u8(instrument.vibrato_depth);
    b.u8(instrument.vibrato_rate);
    b.u16(instrument.fadeout);
    b.pad_to(start + header_size);
    // A declared size smaller than the fields written cuts them off, so that the declared size
    // always matches the bytes present.
    if (b.out.size() > start + header_size) b.out.resize(start + header_size);

    for (const Sample& sample : instrument.samples) {
        const std::vector<uint8_t> bytes = sample_bytes(sample);
        data->insert(data->end(), bytes.begin(), bytes.end());
        // Loop start and length are counted in frames but stored in bytes, so 16-bit samples
        // double them.
        const uint32_t scale = sample.sixteen_bit ? 2 : 1;
        // Each sample header is 40 bytes: three lengths of 4 bytes, six single bytes and a 22-byte
        // name.
        b.u32(sample.length_bytes.value_or(static_cast<uint32_t>(bytes.size())));
        b.u32(sample.loop_start * scale);
        b.u32(sample.loop_length * scale);
        b.u8(sample.volume);
        b.u8(static_cast<uint8_t>(sample.finetune));
        b.u8(static_cast<uint8_t>(sample.loop | (sample.sixteen_bit ? 16 : 0)));
        b.u8(sample.panning);
        b.u8(static_cast<uint8_t>(sample.relative_note));
        b.u8(0);
        b.text(sample.name, 22);
    }
}
}  // namespace

// Grows cells to rows * channels, when it is shorter, before indexing, so a description can set
// single cells and leave the rest empty.
Cell& Pattern::at(int row, int channel, int channels) {
    const size_t index = static_cast<size_t>(row) * channels + channel;
    if (cells.size() < static_cast<size_t>(rows) * channels) cells.resize(static_cast<size_t>(rows) * channels);
    return cells[index];
}

std::vector<uint8_t> write(const Song& song) {
    Bytes b;
    // The 17-byte identification, 20-byte name, 0x1A byte, 20-byte tracker name and 2-byte version
    // total 60 bytes. header_size is counted from there and includes its own 4 bytes. Its fields
    // plus 256 order bytes give the default 276.
    b.text("Extended Module: ", 17);
    b.text(song.name, 20);
    b.u8(0x1A);
    b.text("quillfen-xm-writer", 20);
    b.u16(song.version);
    b.u32(song.header_size);
    b.u16(song.song_length.value_or(static_cast<uint16_t>(song.orders.size())));
    b.u16(song.restart);
    b.u16(song.channels);
    b.u16(song.pattern_count.value_or(static_cast<uint16_t>(song.patterns.size())));
    b.u16(song.instrument_count.value_or(static_cast<uint16_t>(song.instruments.size())));
    b.u16(song.flags);
    b.u16(song.speed);
    b.u16(song.bpm);
    // Exactly 256 order bytes are written: orders beyond 256 are dropped and missing ones are
    // zero.
    for (size_t i = 0; i < 256; ++i) b.u8(i < song.orders.size() ? song.orders[i] : 0);
    b.pad_to(60 + song.header_size);
    std::vector<uint8_t> data;
    if (older_layout(song.version)) {
        for (const Instrument& instrument : song.instruments) write_instrument_headers(b, instrument, &data);
        for (const Pattern& pattern : song.patterns) write_pattern(b, pattern, song.channels, song.version, song.pattern_header_size);
        b.out.insert(b.out.end(), data.begin(), data.end());
    } else {
        for (const Pattern& pattern : song.patterns) write_pattern(b, pattern, song.channels, song.version, song.pattern_header_size);
        // Here each instrument's sample data follows its own headers, so data is emptied after
        // every instrument.
        for (const Instrument& instrument : song.instruments) {
            write_instrument_headers(b, instrument, &data);
            b.out.insert(b.out.end(), data.begin(), data.end());
            data.clear();
        }
    }
    // trailer is appended unchanged after everything else.
    b.out.insert(b.out.end(), song.trailer.begin(), song.trailer.end());
    return b.out;
}

Sample sine_sample(int frames, int period, bool sixteen_bit, int amplitude) {
    Sample sample;
    sample.sixteen_bit = sixteen_bit;
    for (int i = 0; i < frames; ++i) {
        // For example, with period 4 and amplitude 100, the frames are 0, 100, 0, -100. No value
        // is clamped to the sample width.
        sample.frames.push_back(static_cast<int>(std::lround(amplitude * std::sin(2 * M_PI * i / period))));
    }
    return sample;
}

Instrument single_sample_instrument(Sample sample) {
    // sample_map is zero-initialised, so every note selects slot 0, which is the one sample added
    // here.
    Instrument instrument;
    instrument.samples.push_back(std::move(sample));
    return instrument;
}

}  // namespace xmw
