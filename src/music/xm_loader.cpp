// The XM loader: reads an XM image through a stream (the installed file
// operations or the loader's own over bytes in memory) and converts
// everything once into the song model the replay and mixer use.
#include <algorithm>
#include <cstring>

#include "music/memory_file.h"
#include "music/module_stream.h"
#include "music/module_text.h"
#include "music/replay.h"
#include "music/song_loaders.h"
#include "platform/heap.h"

namespace {
constexpr char kSignature[] = "Extended Module: ";
constexpr int kSignatureLength = 17;
constexpr int kMaxChannels = 32;
constexpr int kMaxPatterns = 256;
constexpr int kMaxRows = 256;
constexpr int kMaxOrders = 256;
constexpr int kSampleHeaderBytes = 40;
// The loop's guard frame must land in the sample's 8-frame tail.
constexpr uint32_t kTailFrames = 8;
// Positions are 32.32 values that the mixer reflects at twice the loop end;
// 2^28 frames keeps that far inside 64 bits (and is over 1.5 hours of sound).
constexpr int64_t kMaxSampleFrames = int64_t{1} << 28;

bool fail(const char* reason) { return loader_fail(reason); }

bool out_of_memory() { return loader_fail("out of memory"); }

uint8_t read_u8(ModuleStream* stream) {
    // Patterns are read a byte at a time: an image in memory hands them out here.
    MemoryFile& image = stream->image;
    if (image.data) return image.position < image.size ? image.data[image.position++] : 0;
    uint8_t value = 0;  // a short read leaves it 0
    stream_read(stream, &value, 1);
    return value;
}

uint16_t read_u16(ModuleStream* stream) {
    uint8_t bytes[2] = {};
    stream_read(stream, bytes, 2);
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t read_u32(ModuleStream* stream) {
    uint8_t bytes[4] = {};
    stream_read(stream, bytes, 4);
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

std::string read_text(ModuleStream* stream, int32_t size) {
    char bytes[32] = {};
    stream_read(stream, bytes, size);
    return module_text_field(bytes, static_cast<size_t>(size));
}

// Seeks to base + offset; offsets from damaged headers can exceed the
// 32-bit range, which the file operations cannot express.
void seek_to(ModuleStream* stream, int64_t base, uint32_t offset) {
    const int64_t target = std::min<int64_t>(base + offset, INT32_MAX);
    stream_seek(stream, static_cast<int32_t>(target), kSeekFromStart);
}

int32_t image_size(ModuleStream* stream) {
    const int32_t here = stream_tell(stream);
    stream_seek(stream, 0, kSeekFromEnd);
    const int32_t size = stream_tell(stream);
    stream_seek(stream, here, kSeekFromStart);
    return size;
}

// How the file stores its patterns.
struct PatternLayout {
    int32_t file_patterns;
    bool row_count_byte;  // version 1.02
    // The tracker profile starts a pattern's data where its header length
    // says, as FastTracker 2 did; the exact profile right after the fields.
    bool header_length_kept;
};

void read_cell(ModuleStream* stream, PatternCell* cell) {
    const uint8_t first = read_u8(stream);
    uint8_t* fields[5] = {&cell->note, &cell->instrument, &cell->volume, &cell->effect, &cell->param};
    if (first & kPackedCell) {
        for (int field = 0; field < 5; ++field) {
            if (first & (1 << field)) *fields[field] = read_u8(stream);
        }
    } else {
        cell->note = first;
        for (int field = 1; field < 5; ++field) *fields[field] = read_u8(stream);
    }
    if (cell->note == kFileNoteKeyOff) cell->note = kNoteKeyOff;
    if (cell->instrument > kLastInstrument) cell->instrument = 0;
}

bool read_file_pattern(Module* m, ModuleStream* stream, const PatternLayout& layout, Pattern* pattern) {
    const int32_t start = stream_tell(stream);
    const uint32_t header_length = read_u32(stream);
    read_u8(stream);  // packing type
    // Version 1.02 keeps the row count less one in a byte.
    const uint16_t rows = layout.row_count_byte ? static_cast<uint16_t>(read_u8(stream) + 1) : read_u16(stream);
    const uint16_t packed_size = read_u16(stream);
    if (layout.header_length_kept) seek_to(stream, start, header_length);
    if (rows > kMaxRows) return fail("a pattern has more than 256 rows");
    pattern->row_count = rows;
    const int32_t cell_count = rows * m->channel_count;
    pattern->cells = static_cast<PatternCell*>(mem_alloc_array(static_cast<size_t>(cell_count), sizeof(PatternCell)));
    if (!pattern->cells) return out_of_memory();
    if (packed_size != 0) {
        for (int32_t i = 0; i < cell_count; ++i) read_cell(stream, &pattern->cells[i]);
    }
    return true;
}

void read_envelope(ModuleStream* stream, EnvelopePoint* points) {
    uint8_t bytes[4 * kEnvelopePoints] = {};
    stream_read(stream, bytes, sizeof bytes);
    for (int i = 0; i < kEnvelopePoints; ++i) {
        points[i].tick = static_cast<uint16_t>(bytes[4 * i] | (bytes[4 * i + 1] << 8));
        points[i].value = static_cast<uint16_t>(bytes[4 * i + 2] | (bytes[4 * i + 3] << 8));
    }
}

// Point indices past the stored points would make the envelope read beyond
// its kEnvelopePoints points; such a sustain or loop is switched off instead. Values are
// volumes and pannings of 0 to 64: larger ones would overflow the envelope's
// fixed-point value.
void sanitize_envelope(EnvelopePoint* points, uint8_t* count, uint8_t* flags, uint8_t sustain, uint8_t loop_start,
                       uint8_t loop_end) {
    for (int i = 0; i < kEnvelopePoints; ++i) points[i].value = std::min<uint16_t>(points[i].value, 64);
    if (*count > kEnvelopePoints) *count = kEnvelopePoints;
    if (*count < 2) {
        *flags = 0;
        return;
    }
    if (sustain >= *count) *flags &= static_cast<uint8_t>(~kEnvelopeSustain);
    if (loop_start >= *count || loop_end >= *count) *flags &= static_cast<uint8_t>(~kEnvelopeLoop);
}

void read_instrument_fields(ModuleStream* stream, Instrument* instrument) {
    read_u32(stream);  // sample header size, always taken as 40 bytes
    stream_read(stream, instrument->sample_map, sizeof instrument->sample_map);
    read_envelope(stream, instrument->volume_envelope);
    read_envelope(stream, instrument->panning_envelope);
    uint8_t* bytes[14] = {&instrument->volume_point_count, &instrument->panning_point_count,
                          &instrument->volume_sustain,     &instrument->volume_loop_start,
                          &instrument->volume_loop_end,    &instrument->panning_sustain,
                          &instrument->panning_loop_start, &instrument->panning_loop_end,
                          &instrument->volume_envelope_flags, &instrument->panning_envelope_flags,
                          &instrument->autovib_type,       &instrument->autovib_sweep,
                          &instrument->autovib_depth,      &instrument->autovib_rate};
    for (uint8_t* field : bytes) *field = read_u8(stream);
    instrument->fadeout = static_cast<uint16_t>(read_u16(stream) << 1);
    sanitize_envelope(instrument->volume_envelope, &instrument->volume_point_count, &instrument->volume_envelope_flags,
                      instrument->volume_sustain, instrument->volume_loop_start, instrument->volume_loop_end);
    sanitize_envelope(instrument->panning_envelope, &instrument->panning_point_count, &instrument->panning_envelope_flags,
                      instrument->panning_sustain, instrument->panning_loop_start, instrument->panning_loop_end);
}

// A loop ending beyond the sample's tail would put the guard frame outside
// the data: the loop is cut at the sample's end, or dropped when it starts
// past the end.
void clamp_loop(Sample* sample) {
    const uint64_t loop_end = static_cast<uint64_t>(sample->loop_start) + sample->loop_length;
    if (loop_end <= static_cast<uint64_t>(sample->length) + kTailFrames - 1) return;
    if (sample->loop_start < sample->length) {
        sample->loop_length = sample->length - sample->loop_start;
    } else {
        sample->loop_start = 0;
        sample->loop_length = sample->length;
        sample->loop_mode = kLoopNone;
    }
}

// Reads one 40-byte sample header and turns its byte counts into frames.
// The lengths are not yet checked against the image: fit_sample does that
// once it is known where the sample's data lies.
void read_sample_header(ModuleStream* stream, Sample* sample) {
    sample->length = read_u32(stream);
    sample->loop_start = read_u32(stream);
    sample->loop_length = read_u32(stream);
    sample->volume = read_u8(stream);
    sample->finetune = static_cast<int8_t>(read_u8(stream));
    sample->loop_mode = kLoopNone;
    sample->bits = 8;
    const uint8_t type = read_u8(stream);
    if (type & kSampleTypeForwardLoop) sample->loop_mode = kLoopForward;
    if (type & kSampleTypePingPongLoop) sample->loop_mode = kLoopPingPong;
    if (type & kSampleType16Bit) sample->bits = 16;
    if (sample->loop_mode == kLoopNone) {
        sample->loop_start = 0;
        sample->loop_length = sample->length;
    }
    if (sample->bits == 16) {
        sample->length >>= 1;
        sample->loop_start >>= 1;
        sample->loop_length >>= 1;
    }
    sample->panning = read_u8(stream);
    sample->relative_note = static_cast<int8_t>(read_u8(stream));
    read_u8(stream);  // reserved
}

// available_bytes is what the image still holds for this sample's data; a
// longer declared length is cut to it so nothing is allocated or read that
// the image cannot supply.
void fit_sample(Sample* sample, int64_t available_bytes) {
    const int64_t available_frames =
        std::min(std::max<int64_t>(available_bytes, 0) * 8 / sample->bits, kMaxSampleFrames);
    if (sample->length > available_frames) {
        sample->length = static_cast<uint32_t>(available_frames);
        if (sample->loop_mode == kLoopNone) sample->loop_length = sample->length;
    }
    // A sample without frames gets no data block, so it can have no loop
    // either: a loop kept inside the tail would send the mixer into a block
    // that does not exist. With no loop a voice stops in its first segment.
    if (sample->loop_length == 0 || sample->length == 0) {
        sample->loop_start = 0;
        sample->loop_length = sample->length;
        sample->loop_mode = kLoopNone;
    }
    clamp_loop(sample);
}

int64_t sample_data_bytes(const Sample* sample) { return static_cast<int64_t>(sample->bits) * sample->length / 8; }

// The sample's stored bytes: in the image itself when the stream reads
// one, otherwise read (or made by the song's own sample callback) into the
// back of the sample's block, which the frames then fill from the front.
const uint8_t* sample_bytes(Module* m, ModuleStream* stream, Sample* sample, int32_t instrument_index,
                            int32_t sample_index) {
    const auto byte_count = static_cast<int32_t>(sample_data_bytes(sample));
    MemoryFile& image = stream->image;
    if (image.data && !m->on_sample_load && byte_count <= image.size - image.position) {
        const uint8_t* bytes = image.data + image.position;
        image.position += byte_count;
        return bytes;
    }
    // 8-bit bytes sit in the block's second half: frame k is written over
    // bytes 2k and 2k + 1 only after byte k of them has been read. What a
    // short read or the callback leaves unwritten plays as silence.
    auto* bytes = reinterpret_cast<uint8_t*>(sample->data) + (sample->bits == 8 ? sample->length : 0);
    std::memset(bytes, 0, static_cast<size_t>(byte_count));
    if (m->on_sample_load) {
        m->on_sample_load(bytes, byte_count, sample->bits, instrument_index, sample_index);
        stream_seek(stream, byte_count, kSeekFromCurrent);
    } else {
        stream_read(stream, bytes, byte_count);
    }
    return bytes;
}

// The file stores deltas, which are summed here as the frames are widened
// to 16 bits; the song's own sample callback gives the frames themselves.
void decode_sample(int16_t* frames, const uint8_t* bytes, uint32_t length, uint8_t bits, bool deltas) {
    if (bits == 8) {
        uint8_t sum = 0;
        for (uint32_t k = 0; k < length; ++k) {
            sum = deltas ? static_cast<uint8_t>(sum + bytes[k]) : bytes[k];
            frames[k] = static_cast<int16_t>(static_cast<uint16_t>(sum << 8));
        }
        return;
    }
    uint16_t sum = 0;
    for (uint32_t k = 0; k < length; ++k) {
        const auto value = static_cast<uint16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8);
        sum = deltas ? static_cast<uint16_t>(sum + value) : value;
        frames[k] = static_cast<int16_t>(sum);
    }
}

bool read_sample_data(Module* m, ModuleStream* stream, Sample* sample, int32_t instrument_index,
                      int32_t sample_index) {
    // Every byte of the block is written below: the frames, then the tail.
    sample->data = static_cast<int16_t*>(mem_alloc_unzeroed((static_cast<size_t>(sample->length) + kTailFrames) * 2));
    if (!sample->data) return out_of_memory();
    const uint8_t* bytes = sample_bytes(m, stream, sample, instrument_index, sample_index);
    decode_sample(sample->data, bytes, sample->length, sample->bits, !m->on_sample_load);
    sample->bits = 16;
    std::memset(sample->data + sample->length, 0, kTailFrames * 2);
    // The mixer reads one frame past its position: at the loop end that is
    // the frame playback continues with.
    const uint32_t loop_end = sample->loop_start + sample->loop_length;
    if (sample->loop_mode == kLoopPingPong) sample->data[loop_end] = sample->data[loop_end - 1];
    if (sample->loop_mode == kLoopForward) sample->data[loop_end] = sample->data[sample->loop_start];
    return true;
}

// The instrument's header and its sample headers; its sample data is
// read apart (read_instrument_data), as the older layouts keep it
// elsewhere.
bool read_instrument_header(Module* m, ModuleStream* stream, int32_t file_size, int32_t index, int64_t* headers_end) {
    Instrument* instrument = &m->instruments[index];
    const int32_t start = stream_tell(stream);
    const uint32_t header_size = read_u32(stream);
    m->text->instruments[static_cast<size_t>(index)] = read_text(stream, 22);
    read_u8(stream);  // instrument type
    const uint16_t sample_count = read_u16(stream);
    if (sample_count > kInstrumentSamples) {
        if (!profile_is_tracker(m->profile)) return fail("an instrument has more than 16 samples");
        // The count sizes the instrument's tables: more headers than the
        // rest of the file holds can only come from a damaged count.
        if (int64_t{kSampleHeaderBytes} * sample_count > int64_t{file_size} - start - header_size) {
            return fail("an instrument declares more samples than the file holds");
        }
    }
    instrument->sample_count = sample_count;
    instrument->slot_count = std::max<int32_t>(sample_count, kInstrumentSamples);
    instrument->samples = static_cast<Sample**>(mem_alloc_array(static_cast<size_t>(instrument->slot_count), sizeof(Sample*)));
    if (!instrument->samples) return out_of_memory();
    m->text->samples[static_cast<size_t>(index)].resize(static_cast<size_t>(instrument->slot_count));
    for (int32_t j = 0; j < instrument->slot_count; ++j) instrument->samples[j] = &empty_sample;
    *headers_end = static_cast<int64_t>(start) + header_size + int64_t{kSampleHeaderBytes} * sample_count;
    if (sample_count == 0) {
        seek_to(stream, start, header_size);
        return true;
    }
    read_instrument_fields(stream, instrument);
    seek_to(stream, start, header_size);
    for (int j = 0; j < sample_count; ++j) {
        auto* sample = static_cast<Sample*>(mem_alloc(sizeof(Sample)));
        if (!sample) return out_of_memory();
        instrument->samples[j] = sample;
        read_sample_header(stream, sample);
        m->text->samples[static_cast<size_t>(index)][static_cast<size_t>(j)] = read_text(stream, 22);
    }
    return true;
}

// Cuts the instrument's samples to what the image holds from data_offset
// on, where their data begins; returns the offset after their data.
int64_t fit_instrument_samples(Instrument* instrument, int64_t data_offset, int32_t file_size) {
    for (int32_t j = 0; j < instrument->sample_count; ++j) {
        fit_sample(instrument->samples[j], file_size - data_offset);
        data_offset += sample_data_bytes(instrument->samples[j]);
    }
    return data_offset;
}

bool read_instrument_data(Module* m, ModuleStream* stream, int32_t index) {
    Instrument* instrument = &m->instruments[index];
    for (int32_t j = 0; j < instrument->sample_count; ++j) {
        Sample* sample = instrument->samples[j];
        if (sample->length > 0 && !read_sample_data(m, stream, sample, index, j)) return false;
    }
    return true;
}

// The song header: counts, flags, tempo and the order table, and the
// number of patterns the file stores. False when the song is refused.
bool read_song_header(Module* m, ModuleStream* stream, int32_t* file_patterns, uint16_t* version) {
    m->text->name = read_text(stream, 20);
    stream_seek(stream, 38, kSeekFromStart);
    m->text->tracker = read_text(stream, 20);
    *version = read_u16(stream);

    stream_seek(stream, 60, kSeekFromStart);
    const uint32_t header_size = read_u32(stream);
    const uint16_t song_length = read_u16(stream);
    const uint16_t restart_order = read_u16(stream);
    m->channel_count = static_cast<int16_t>(read_u16(stream));
    *file_patterns = read_u16(stream);
    const uint16_t instrument_count = read_u16(stream);
    m->flags = read_u16(stream);
    m->default_speed = static_cast<int16_t>(read_u16(stream));
    m->default_bpm = static_cast<int16_t>(read_u16(stream));
    stream_read(stream, m->orders, 256);
    seek_to(stream, 60, header_size);

    if (m->channel_count < 1 || m->channel_count > kMaxChannels) return fail("the channel count is not 1 to 32");
    if (*file_patterns > kMaxPatterns) return fail("the pattern count is above 256");
    // Cells name instruments 1 to 128 alone; a larger count is damage, and
    // it would size the instrument tables.
    if (instrument_count > kLastInstrument) return fail("the instrument count is above 128");
    m->instrument_count = static_cast<int16_t>(instrument_count);
    // The order table has 256 entries; a longer song would play past it.
    m->song_length = static_cast<int16_t>(std::min<int>(song_length, kMaxOrders));
    // Play goes on from order 0 when the restart is not one of the song's
    // orders: kept as such, so the restart reported is the one played.
    m->restart_order = static_cast<int16_t>(restart_order < m->song_length ? restart_order : 0);
    return true;
}

// The file's patterns, then empty 64-row ones for orders naming patterns
// the file does not store.
bool read_patterns(Module* m, ModuleStream* stream, const PatternLayout& layout) {
    const int32_t file_patterns = layout.file_patterns;
    m->used_pattern_count = 0;
    for (int i = 0; i < m->song_length; ++i) m->used_pattern_count = std::max(m->used_pattern_count, m->orders[i] + 1);
    m->pattern_count = std::max<int32_t>(file_patterns, m->used_pattern_count);
    m->patterns = static_cast<Pattern*>(mem_alloc_array(static_cast<size_t>(m->pattern_count), sizeof(Pattern)));
    if (!m->patterns) return out_of_memory();

    for (int p = 0; p < file_patterns; ++p) {
        if (!read_file_pattern(m, stream, layout, &m->patterns[p])) return false;
    }
    for (int p = file_patterns; p < m->used_pattern_count; ++p) {
        m->patterns[p].row_count = 64;
        m->patterns[p].cells =
            static_cast<PatternCell*>(mem_alloc_array(static_cast<size_t>(64 * m->channel_count), sizeof(PatternCell)));
        if (!m->patterns[p].cells) return out_of_memory();
    }
    return true;
}

bool allocate_instruments(Module* m) {
    const auto instrument_count = static_cast<size_t>(m->instrument_count);
    m->text->instruments.resize(instrument_count);
    m->text->samples.resize(instrument_count);
    m->instruments = static_cast<Instrument*>(mem_alloc_array(instrument_count, sizeof(Instrument)));
    return m->instruments || out_of_memory();
}

// The layout of version 1.04: each instrument's headers, then its samples' data.
bool read_instruments(Module* m, ModuleStream* stream, int32_t file_size) {
    if (!allocate_instruments(m)) return false;
    for (int32_t i = 0; i < m->instrument_count; ++i) {
        int64_t headers_end = 0;
        if (!read_instrument_header(m, stream, file_size, i, &headers_end)) return false;
        fit_instrument_samples(&m->instruments[i], headers_end, file_size);
        if (!read_instrument_data(m, stream, i)) return false;
    }
    return true;
}

// The layout of versions 1.02 and 1.03, which the tracker profile reads:
// every instrument's headers, then the patterns, then all sample data.
bool read_older_layout(Module* m, ModuleStream* stream, int32_t file_size, const PatternLayout& layout) {
    if (!allocate_instruments(m)) return false;
    for (int32_t i = 0; i < m->instrument_count; ++i) {
        int64_t headers_end = 0;
        if (!read_instrument_header(m, stream, file_size, i, &headers_end)) return false;
    }
    if (!read_patterns(m, stream, layout)) return false;
    int64_t data_offset = stream_tell(stream);
    for (int32_t i = 0; i < m->instrument_count; ++i) {
        data_offset = fit_instrument_samples(&m->instruments[i], data_offset, file_size);
    }
    for (int32_t i = 0; i < m->instrument_count; ++i) {
        if (!read_instrument_data(m, stream, i)) return false;
    }
    return true;
}

}  // namespace

bool xm_recognise(ModuleStream* stream) {
    char signature[kSignatureLength] = {};
    stream_seek(stream, 0, kSeekFromStart);
    stream_read(stream, signature, kSignatureLength);
    return std::memcmp(signature, kSignature, kSignatureLength) == 0;
}

bool xm_parse(Module* m, ModuleStream* stream) {
    m->format = SongFormat::xm;

    m->on_tick = replay_tick;
    m->initial_global_volume = 64;
    const int32_t file_size = image_size(stream);
    int32_t file_patterns = 0;
    uint16_t version = 0;
    if (!read_song_header(m, stream, &file_patterns, &version)) return false;
    // The exact profile reads every file as the 1.04 layout.
    const bool older = profile_is_tracker(m->profile) && (version == kXmVersion102 || version == kXmVersion103);
    const PatternLayout layout{file_patterns, older && version == kXmVersion102, profile_is_tracker(m->profile)};
    if (older) return read_older_layout(m, stream, file_size, layout);
    return read_patterns(m, stream, layout) && read_instruments(m, stream, file_size);
}
