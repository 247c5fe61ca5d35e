// The S3M loader: a Scream Tracker 3 image, read whole and checked against
// its own size, converted into the song model (see s3m_format.h for how
// its cells are stored).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "music/module_stream.h"
#include "music/module_text.h"
#include "music/replay.h"
#include "music/s3m_format.h"
#include "music/song_loaders.h"
#include "platform/heap.h"

namespace {
// The fixed header: the order list starts right after its 0x60 (96) bytes, followed in turn by the
// instrument pointers, the pattern pointers and the default pannings.
constexpr int32_t kHeaderBytes = 0x60;
constexpr int32_t kSignatureOffset = 44;
// Each instrument record must fit whole in the image before its names or sample header are read.
constexpr int32_t kInstrumentBytes = 0x50;
constexpr int32_t kRows = 64;
constexpr int32_t kChannels = 32;
// Zeroed frames kept after each sample's data, so the frames just past its last one are silence.
constexpr uint32_t kTailFrames = 8;
// ST3 itself holds samples of up to 64000 bytes; larger ones are taken as
// they are, up to what the file holds.
constexpr int32_t kMaxFileBytes = 1 << 28;
// In packed cells 255 is no note and 254 a note cut; in the order list 254 is a marker ST3 skips
// and 255 ends the list; 252 at header byte 0x35 says default pannings follow the pattern
// pointers.
constexpr uint8_t kEmptyNote = 255;
constexpr uint8_t kNoteCut = 254;
constexpr uint8_t kOrderMarker = 254;
constexpr uint8_t kOrderEnd = 255;
constexpr uint8_t kPanningsPresent = 252;

bool fail(const char* reason) { return loader_fail(reason); }

// The image, read once; every read is checked against its size.
struct Image {
    std::vector<uint8_t> bytes;
    // Holds when the whole range lies inside the image; a count of 0 exactly at the end still
    // holds, so read_sample finds no data there rather than refusing.
    bool has(int64_t offset, int64_t count) const {
        return offset >= 0 && count >= 0 && offset + count <= static_cast<int64_t>(bytes.size());
    }
    // Reads beyond the image give 0 instead of failing, so u16 and u32 straddling the end take
    // zeros for the missing bytes.
    uint8_t u8(int64_t at) const { return has(at, 1) ? bytes[static_cast<size_t>(at)] : 0; }
    uint16_t u16(int64_t at) const { return static_cast<uint16_t>(u8(at) | u8(at + 1) << 8); }
    uint32_t u32(int64_t at) const { return u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16; }
    std::string text(int64_t at, int32_t size) const {
        char field[32] = {};
        for (int32_t i = 0; i < size && i < 32; ++i) field[i] = static_cast<char>(u8(at + i));
        return module_text_field(field, static_cast<size_t>(size));
    }
};

// Sizes the image by seeking to the end; files below the 96-byte header or above 256 MiB are
// refused before anything is allocated.
bool read_image(ModuleStream* stream, Image* image) {
    stream_seek(stream, 0, kSeekFromEnd);
    const int32_t size = stream_tell(stream);
    if (size < kHeaderBytes) return fail("the S3M file is shorter than its header");
    if (size > kMaxFileBytes) return fail("the S3M file is too large");
    image->bytes.resize(static_cast<size_t>(size));
    stream_seek(stream, 0, kSeekFromStart);
    stream_read(stream, image->bytes.data(), size);
    return true;
}

// The enabled sample channels: disabled, unused and Adlib channels keep
// their place in the pattern but play nothing.
void read_channels(Module* m, const Image& f, bool (&enabled)[kChannels]) {
    // Bit 7 of header byte 0x33 picks stereo.
    const bool stereo = f.u8(0x33) & 0x80;
    int32_t last = -1;
    for (int32_t c = 0; c < kChannels; ++c) {
        const uint8_t setting = f.u8(0x40 + c);
        // Settings 0-15 are sample channels; anything from 16 up is disabled.
        enabled[c] = setting < 16;
        if (enabled[c]) last = c;
        // Mono plays everything in the middle; stereo puts the left
        // channels (types 0-7) at 3 and the right ones at 12 of 0-15.
        uint8_t position = 7;
        if (stereo && setting < 16) position = setting < 8 ? 3 : 12;
        // Worked: stereo puts left channels at 3 * 17 = 51 and right ones at 12 * 17 = 204,
        // disabled channels keep 7 * 17 = 119; mono puts every channel at 128.
        m->channel_panning[c] = stereo ? static_cast<uint8_t>(position * 17) : 128;
    }
    // The count stops at the last enabled channel, so disabled channels after it take no columns;
    // with none enabled it is 0.
    m->channel_count = static_cast<int16_t>(last + 1);
}

void read_default_pannings(Module* m, const Image& f, int64_t at) {
    // The table is read only when byte 0x35 holds 252 and the song is stereo; a mono song keeps
    // every channel at 128.
    if (f.u8(0x35) != kPanningsPresent || !(f.u8(0x33) & 0x80)) return;
    for (int32_t c = 0; c < kChannels; ++c) {
        const uint8_t value = f.u8(at + c);
        // Only entries with bit 5 set replace the channel's panning; their low nibble 0-15 spreads
        // over 0-255 in steps of 17.
        if (value & 0x20) m->channel_panning[c] = static_cast<uint8_t>((value & 15) * 17);
    }
}

// Orders without the markers ST3 skips, up to its end mark; jumps (Bxx)
// name the file's order numbers, so each is mapped to the kept one.
void read_orders(Module* m, const Image& f, int32_t order_count, uint8_t (&order_map)[256]) {
    int32_t kept = 0;
    bool ended = false;
    for (int32_t i = 0; i < 256; ++i) {
        // Each file order maps to the count of orders kept before it, so a jump to a skipped
        // marker lands on the next kept order. Worked: file orders 0, 254, 1, 255 keep patterns 0
        // and 1; the map runs 0, 1, 1, 2, and every later entry is 2, past the last kept order.
        order_map[i] = static_cast<uint8_t>(std::min(kept, 255));
        // Indices beyond the count or after the end mark are still mapped, so every Bxx parameter
        // 0-255 has an entry.
        if (i >= order_count || ended) continue;
        const uint8_t order = f.u8(kHeaderBytes + i);
        if (order == kOrderEnd) {
            ended = true;
        } else if (order != kOrderMarker) {
            m->orders[kept++] = order;
        }
    }
    m->song_length = static_cast<int16_t>(kept);
}

bool allocate_sample(Sample** out) {
    // Defaults for a sample without playable data: no loop, 16 bits (decode always writes 16-bit
    // frames), centre panning and a c4speed of 8363.
    auto* sample = static_cast<Sample*>(mem_alloc(sizeof(Sample)));
    if (!sample) return fail("out of memory");
    *sample = Sample{};
    sample->loop_mode = kLoopNone;
    sample->bits = 16;
    sample->panning = 128;
    sample->c4speed = 8363;
    *out = sample;
    return true;
}

// Frames from the file's bytes: unsigned (format word 2) or signed, 8 or
// 16 bits little-endian; only the left channel of a stereo sample plays.
void decode(int16_t* frames, const uint8_t* bytes, uint32_t length, bool sixteen, bool is_unsigned) {
    for (uint32_t k = 0; k < length; ++k) {
        // 8-bit frames move into the high byte, so both widths span the same 16-bit range.
        uint16_t value = sixteen ? static_cast<uint16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8)
                                 : static_cast<uint16_t>(bytes[k] << 8);
        // Flipping the top bit turns offset binary into signed: unsigned 0x80 becomes 0x8000 ^
        // 0x8000 = 0, the midpoint.
        if (is_unsigned) value ^= 0x8000;
        frames[k] = static_cast<int16_t>(value);
    }
}

bool read_sample(Module* m, const Image& f, int64_t at, int32_t index, bool is_unsigned, Sample* s) {
    const uint8_t flags = f.u8(at + 0x1F);
    const bool sixteen = flags & 4;
    uint32_t length = f.u32(at + 0x10);
    uint32_t loop_start = f.u32(at + 0x14);
    uint32_t loop_end = f.u32(at + 0x18);
    // Volume is clamped to 64; c4speed keeps only the low 16 bits of its field, and 0 falls back
    // to 8363.
    s->volume = static_cast<uint8_t>(std::min<int>(f.u8(at + 0x1C), 64));
    s->c4speed = f.u32(at + 0x20) & 0xFFFF;
    if (s->c4speed == 0) s->c4speed = 8363;
    if (f.u8(at + 0x1E) != 0) return true;  // packed (ADPCM) data: ST3 3.01 plays none either
    // The data sits at a 24-bit paragraph (16-byte) offset whose high byte is at 0x0D. Worked:
    // 0x01 and 0x0010 give 0x100000 + 0x100 = 0x100100.
    const int64_t data = (static_cast<int64_t>(f.u8(at + 0x0D)) << 20) | (static_cast<int64_t>(f.u16(at + 0x0E)) << 4);
    const int64_t frame_bytes = sixteen ? 2 : 1;
    // A sample running past the end of the image is cut to the whole frames that remain; data
    // starting at or past the end leaves the sample empty.
    const int64_t available = f.has(data, 0) ? (static_cast<int64_t>(f.bytes.size()) - data) / frame_bytes : 0;
    length = static_cast<uint32_t>(std::min<int64_t>(length, available));
    if (length == 0) return true;
    s->data = static_cast<int16_t*>(mem_alloc_unzeroed((static_cast<size_t>(length) + kTailFrames) * 2));
    if (!s->data) return fail("out of memory");
    std::vector<uint8_t> bytes(f.bytes.begin() + data, f.bytes.begin() + data + length * frame_bytes);
    // The callback sees the raw file bytes, before unsigned data is converted.
    if (m->on_sample_load) {
        m->on_sample_load(bytes.data(), static_cast<int32_t>(bytes.size()), sixteen ? 16 : 8, index, 0);
    }
    decode(s->data, bytes.data(), length, sixteen, is_unsigned);
    std::memset(s->data + length, 0, kTailFrames * 2);
    s->length = length;
    // A loop end past the data is clipped to it; with loop flag bit 0 set but a start at or past
    // the clipped end, no loop plays.
    loop_end = std::min(loop_end, length);
    if ((flags & 1) && loop_start < loop_end) {
        s->loop_mode = kLoopForward;
        s->loop_start = loop_start;
        s->loop_length = loop_end - loop_start;
        // The frame just past the loop's last becomes its first; loop_end is at most length, so
        // this writes inside the data or into the first tail frame.
        s->data[loop_end] = s->data[loop_start];
    } else {
        // Without a loop, loop_start plus loop_length still spans the whole sample, the range
        // start_note in voice.cpp checks a start offset against.
        s->loop_start = 0;
        s->loop_length = length;
    }
    return true;
}

bool read_instruments(Module* m, const Image& f, int64_t pointers, bool is_unsigned) {
    // Every instrument gets one sample slot set to empty_sample first, so ones with no pointer, an
    // Adlib type or no data still play silence.
    const auto count = static_cast<size_t>(m->instrument_count);
    m->text->instruments.resize(count);
    m->text->samples.resize(count);
    m->instruments = static_cast<Instrument*>(mem_alloc_array(count, sizeof(Instrument)));
    if (!m->instruments && count) return fail("out of memory");
    for (int32_t i = 0; i < m->instrument_count; ++i) {
        Instrument* instrument = &m->instruments[i];
        *instrument = Instrument{};
        instrument->samples = static_cast<Sample**>(mem_alloc_array(1, sizeof(Sample*)));
        if (!instrument->samples) return fail("out of memory");
        instrument->samples[0] = &empty_sample;
        instrument->sample_count = 1;
        instrument->slot_count = 1;
        // Pointers are paragraph numbers: the offset is the word times 16, and 0 means no
        // instrument stored.
        const int64_t at = static_cast<int64_t>(f.u16(pointers + 2 * i)) << 4;
        m->text->samples[i].resize(1);
        if (at == 0) continue;  // no instrument stored
        if (!f.has(at, kInstrumentBytes)) return fail("an S3M instrument lies beyond the end of the file");
        m->text->instruments[i] = f.text(at + 0x30, 28);
        m->text->samples[i][0] = f.text(at + 1, 12);
        const uint8_t type = f.u8(at);
        // Types 2 and up are Adlib: named and flagged on the song but left on empty_sample; type 0
        // keeps its names and no sample.
        if (type >= 2) {
            m->flags |= kS3mHasAdlib;
            continue;
        }
        if (type != 1) continue;
        Sample* sample = nullptr;
        if (!allocate_sample(&sample)) return false;
        // The sample is attached before it is read, so it stays on the instrument even when
        // reading fails.
        instrument->samples[0] = sample;
        if (!read_sample(m, f, at, i, is_unsigned, sample)) return false;
    }
    return true;
}

void read_cell(const Image& f, int64_t* at, int64_t end, PatternCell* cell, const uint8_t (&order_map)[256]) {
    // Bits 5, 6 and 7 of the lead byte say whether note and instrument, volume, and command with
    // parameter follow; its low five bits are the channel, which read_patterns takes before
    // calling.
    const uint8_t what = f.u8((*at)++);
    if (what & 32) {
        const uint8_t note = f.u8((*at)++);
        const uint8_t instrument = f.u8((*at)++);
        if (note == kNoteCut) {
            cell->note = kNoteKeyOff;
        } else if (note != kEmptyNote && (note & 15) < 12 && (note >> 4) < 8) {
            cell->note = static_cast<uint8_t>((note >> 4) * 12 + (note & 15) + 1);
        }
        cell->instrument = instrument <= 99 ? instrument : 0;
    }
    if (what & 64) {
        const uint8_t volume = f.u8((*at)++);
        // 255 is an empty volume; others are clamped to 64 and stored as 0x10 + volume, so 40
        // becomes 0x38.
        if (volume != 255) cell->volume = static_cast<uint8_t>(0x10 + std::min<int>(volume, 64));
    }
    if (what & 128) {
        const uint8_t command = f.u8((*at)++);
        cell->param = f.u8((*at)++);
        // Commands 1-26 become kS3mEffectBase + command (B, 2, becomes 11); others clear the
        // effect but keep the parameter. Bxx's order goes through order_map to the kept orders.
        cell->effect = command >= 1 && command <= 26 ? static_cast<uint8_t>(kS3mEffectBase + command) : 0;
        if (cell->effect == s3m_effect('B')) cell->param = order_map[cell->param];
    }
    // A cell whose bytes run past the pattern's end is dropped whole rather than kept in part.
    if (*at > end) *cell = PatternCell{};
}

bool read_patterns(Module* m, const Image& f, int64_t pointers, const bool (&enabled)[kChannels],
                   const uint8_t (&order_map)[256], int32_t file_patterns) {
    int32_t used = 0;
    // Patterns the orders name but the file does not store still get empty 64-row patterns;
    // used_pattern_count reaches the highest one played.
    for (int32_t i = 0; i < m->song_length; ++i) used = std::max(used, m->orders[i] + 1);
    m->used_pattern_count = used;
    m->pattern_count = std::max(used, file_patterns);
    // At least one pattern and one column are allocated, so a song with no orders or no enabled
    // channels still has cells.
    m->patterns = static_cast<Pattern*>(mem_alloc_array(static_cast<size_t>(std::max(m->pattern_count, 1)), sizeof(Pattern)));
    if (!m->patterns) return fail("out of memory");
    const int32_t channels = std::max<int32_t>(m->channel_count, 1);
    for (int32_t p = 0; p < m->pattern_count; ++p) {
        Pattern* pattern = &m->patterns[p];
        pattern->row_count = kRows;
        pattern->cells = static_cast<PatternCell*>(mem_alloc_array(static_cast<size_t>(kRows * channels), sizeof(PatternCell)));
        if (!pattern->cells) return fail("out of memory");
        // Pattern pointers are paragraphs too; a pointer of 0, or a pattern only the orders name,
        // leaves the cells as allocated.
        const int64_t at = p < file_patterns ? static_cast<int64_t>(f.u16(pointers + 2 * p)) << 4 : 0;
        if (at == 0) continue;  // an empty pattern
        if (!f.has(at, 2)) return fail("an S3M pattern lies beyond the end of the file");
        // The first word is the length of the packed data after it; the end is clipped to the
        // image.
        const int64_t end = std::min<int64_t>(at + 2 + f.u16(at), static_cast<int64_t>(f.bytes.size()));
        int64_t cursor = at + 2;
        for (int32_t row = 0; row < kRows && cursor < end;) {
            // A zero byte ends the row; reading stops at 64 rows or at the packed end, whichever
            // comes first, leaving later rows as allocated.
            if (f.u8(cursor) == 0) {
                ++cursor;
                ++row;
                continue;
            }
            const int32_t channel = f.u8(cursor) & 31;
            PatternCell cell{};
            read_cell(f, &cursor, end, &cell, order_map);
            // Cells for channels past channel_count or disabled are still read, to move the
            // cursor, then dropped.
            if (channel < m->channel_count && enabled[channel]) pattern->cells[row * m->channel_count + channel] = cell;
        }
    }
    return true;
}
}  // namespace

bool s3m_recognise(ModuleStream* stream) {
    char signature[4] = {};
    stream_seek(stream, kSignatureOffset, kSeekFromStart);
    stream_read(stream, signature, 4);
    // Recognition rests only on the four bytes at offset 44, not on the rest of the header.
    return std::memcmp(signature, "SCRM", 4) == 0;
}

bool s3m_parse(Module* m, ModuleStream* stream) {
    m->format = SongFormat::s3m;
    m->on_tick = replay_tick;
    Image f;
    if (!read_image(stream, &f)) return false;
    const int32_t order_count = f.u16(0x20);
    const int32_t instrument_count = f.u16(0x22);
    const int32_t file_patterns = f.u16(0x24);
    // Counts above 256 orders, 99 instruments or 256 patterns are refused, bounding the order map
    // and the pointer tables.
    if (order_count > 256) return fail("an S3M song has more than 256 orders");
    if (instrument_count > 99) return fail("an S3M song has more than 99 instruments");
    if (file_patterns > 256) return fail("an S3M song has more than 256 patterns");
    // Worked: 10 orders, 5 instruments and 3 patterns put instrument pointers at 106, pattern
    // pointers at 116 and pannings at 122.
    const int64_t instrument_pointers = kHeaderBytes + order_count;
    const int64_t pattern_pointers = instrument_pointers + 2 * instrument_count;
    const int64_t pannings = pattern_pointers + 2 * file_patterns;
    // The orders and both pointer tables must lie inside the image; the pannings need not, as
    // missing bytes read as 0 and set nothing.
    if (!f.has(kHeaderBytes, pannings - kHeaderBytes)) return fail("the S3M header is cut short");
    m->text->name = f.text(0, 28);
    const uint16_t flags = f.u16(0x26);
    const uint16_t tracker = f.u16(0x28);
    // Only a tracker word whose top nibble is 1 names Scream Tracker 3; any other leaves the name
    // empty.
    m->text->tracker = tracker >> 12 == 1 ? "Scream Tracker 3" : "";
    if (flags & 0x10) m->flags |= kS3mAmigaLimits;
    // Header flag 0x40, or a tracker word of 0x1300, turns on volume slides on every tick.
    if ((flags & 0x40) || tracker == 0x1300) m->flags |= kS3mFastSlides;
    const bool is_unsigned = f.u16(0x2A) == 2;
    // Global volume is clamped to 64; speed 0 becomes 6 and a tempo below 33 becomes 125.
    m->initial_global_volume = static_cast<uint8_t>(std::min<int>(f.u8(0x30), 64));
    m->default_speed = f.u8(0x31) ? f.u8(0x31) : 6;
    m->default_bpm = f.u8(0x32) >= 33 ? f.u8(0x32) : 125;
    m->restart_order = 0;
    bool enabled[kChannels] = {};
    // Channels come before the default pannings, which override their stereo positions, and before
    // the patterns, which need the enabled set and channel_count; orders come before the patterns
    // for the used count and the Bxx map.
    read_channels(m, f, enabled);
    read_default_pannings(m, f, pannings);
    uint8_t order_map[256] = {};
    read_orders(m, f, order_count, order_map);
    m->instrument_count = static_cast<int16_t>(instrument_count);
    return read_instruments(m, f, instrument_pointers, is_unsigned) &&
           read_patterns(m, f, pattern_pointers, enabled, order_map, file_patterns);
}
