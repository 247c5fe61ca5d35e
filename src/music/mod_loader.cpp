// The MOD loader: ProTracker's 31-sample modules with their signatures,
// the many-channel kinds PC trackers wrote, and the old 15-sample
// Soundtracker modules, which carry no signature and are taken only when
// their header is plausible. Each sample becomes a one-sample instrument;
// the cells' periods become note numbers, the sample keeping its finetune.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "music/module_stream.h"
#include "music/module_text.h"
#include "music/replay.h"
#include "music/song_loaders.h"
#include "platform/heap.h"

namespace {
constexpr int kRows = 64;
constexpr int kSampleHeaderBytes = 30;
constexpr int kOrderEntries = 128;
constexpr int kMaxChannels = 32;
constexpr uint32_t kTailFrames = 8;
// The period of every note over five octaves at finetune 0: ProTracker's
// own three (856 to 113) in the middle, and the octave above and below that
// PC trackers wrote. The first is note 25, so 428 (ProTracker's C-2) is
// note 49, the note that plays a sample near 8363 Hz as in XM.
constexpr int kFirstTableNote = 25;
constexpr int16_t kNotePeriods[60] = {
    1712, 1616, 1525, 1440, 1357, 1281, 1209, 1141, 1077, 1017, 961, 907,
    856,  808,  762,  720,  678,  640,  604,  570,  538,  508,  480, 453,
    428,  404,  381,  360,  339,  320,  302,  285,  269,  254,  240, 226,
    214,  202,  190,  180,  170,  160,  151,  143,  135,  127,  120, 113,
    107,  101,  95,   90,   85,   80,   76,   71,   67,   64,   60,  57};

bool fail(const char* reason) { return loader_fail(reason); }

bool out_of_memory() { return loader_fail("out of memory"); }

struct Header {
    int samples = 31;
    int channels = 4;
    bool flt8 = false;
    char signature[5] = {};
};

struct SampleHeader {
    uint32_t length_words, loop_start, loop_words;
    uint8_t finetune, volume;
};

int32_t image_size(ModuleStream* stream) {
    stream_seek(stream, 0, kSeekFromEnd);
    return stream_tell(stream);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The channel count a 31-sample signature names; 0 when it is none of them.
int signature_channels(const char* s, bool* flt8) {
    *flt8 = false;
    if (!std::memcmp(s, "M.K.", 4) || !std::memcmp(s, "M!K!", 4) || !std::memcmp(s, "FLT4", 4) ||
        !std::memcmp(s, "4CHN", 4)) {
        return 4;
    }
    if (!std::memcmp(s, "FLT8", 4)) {
        *flt8 = true;
        return 8;
    }
    if (!std::memcmp(s, "CD81", 4) || !std::memcmp(s, "OKTA", 4) || !std::memcmp(s, "OCTA", 4)) return 8;
    if (is_digit(s[0]) && !std::memcmp(s + 1, "CHN", 3)) return s[0] - '0';
    if (is_digit(s[0]) && is_digit(s[1]) && s[2] == 'C' && s[3] == 'H') return 10 * (s[0] - '0') + s[1] - '0';
    if (!std::memcmp(s, "TDZ", 3) && is_digit(s[3])) return s[3] - '0';
    return 0;
}

SampleHeader sample_header(const uint8_t* b) {
    return {static_cast<uint32_t>(b[22] << 8 | b[23]), static_cast<uint32_t>(b[26] << 8 | b[27]),
            static_cast<uint32_t>(b[28] << 8 | b[29]), static_cast<uint8_t>(b[24]), b[25]};
}

int pattern_span(const uint8_t* orders, int count) {
    int highest = -1;
    for (int i = 0; i < count; ++i) highest = std::max<int>(highest, orders[i]);
    return highest + 1;
}

// A file without a signature is a 15-sample module only when every field
// of its header is one Soundtracker could write: volumes up to 64, no
// finetune, loops inside their samples, 1 to 128 orders of patterns below
// 64, and the patterns inside the file.
bool plausible_15_sample(const uint8_t* h, int32_t file_size) {
    if (file_size < 600) return false;
    uint32_t total_words = 0;
    for (int i = 0; i < 15; ++i) {
        const SampleHeader s = sample_header(h + 20 + i * kSampleHeaderBytes);
        if (s.volume > 64 || s.finetune != 0 || s.length_words > 32768) return false;
        // Soundtracker counts the loop start in bytes.
        if (s.length_words && s.loop_words > 1 && s.loop_start / 2 + s.loop_words > s.length_words + 1) return false;
        total_words += s.length_words;
    }
    for (int i = 0; i < 20; ++i) {
        const auto ch = static_cast<uint8_t>(h[i]);
        if (ch != 0 && (ch < 32 || ch > 126)) return false;
    }
    const int song_length = h[470];
    if (song_length < 1 || song_length > kOrderEntries) return false;
    for (int i = 0; i < kOrderEntries; ++i) {
        if (h[472 + i] >= 64) return false;
    }
    const int64_t patterns = pattern_span(h + 472, kOrderEntries);
    return total_words > 0 && 600 + patterns * 1024 <= file_size;
}

int period_note(int period) {
    if (period == 0) return 0;
    int best = 0;
    for (int i = 1; i < 60; ++i) {
        if (std::abs(kNotePeriods[i] - period) < std::abs(kNotePeriods[best] - period)) best = i;
    }
    return kFirstTableNote + best;
}

PatternCell cell_of(const uint8_t* b) {
    PatternCell cell{};
    cell.instrument = static_cast<uint8_t>((b[0] & 0xF0) | (b[2] >> 4));
    cell.note = static_cast<uint8_t>(period_note((b[0] & 0x0F) << 8 | b[1]));
    cell.effect = b[2] & 0x0F;
    cell.param = b[3];
    return cell;
}

bool read_patterns(Module* m, ModuleStream* stream, const Header& h, int file_patterns) {
    m->pattern_count = h.flt8 ? (file_patterns + 1) / 2 : file_patterns;
    m->used_pattern_count = m->pattern_count;
    m->patterns = static_cast<Pattern*>(mem_alloc_array(static_cast<size_t>(m->pattern_count), sizeof(Pattern)));
    if (!m->patterns) return out_of_memory();
    const int file_channels = h.flt8 ? 4 : h.channels;
    std::vector<uint8_t> bytes(static_cast<size_t>(kRows * file_channels * 4));
    for (int p = 0; p < m->pattern_count; ++p) {
        Pattern& pattern = m->patterns[p];
        pattern.row_count = kRows;
        pattern.cells = static_cast<PatternCell*>(mem_alloc_array(static_cast<size_t>(kRows * h.channels), sizeof(PatternCell)));
        if (!pattern.cells) return out_of_memory();
        // FLT8 keeps an 8-channel pattern as two 4-channel ones: the left
        // four channels, then the right four.
        const int halves = h.flt8 ? 2 : 1;
        for (int half = 0; half < halves && p * halves + half < file_patterns; ++half) {
            stream_read(stream, bytes.data(), static_cast<int32_t>(bytes.size()));
            for (int r = 0; r < kRows; ++r) {
                for (int c = 0; c < file_channels; ++c) {
                    pattern.cells[r * h.channels + half * 4 + c] = cell_of(&bytes[static_cast<size_t>((r * file_channels + c) * 4)]);
                }
            }
        }
    }
    return true;
}

// A MOD sample is 8-bit signed PCM, stored as it is. A loop longer than
// one word plays; the sample then ends at the loop's end, as ProTracker
// never plays what lies after it.
bool read_sample(Module* m, ModuleStream* stream, Sample* sample, const SampleHeader& s, bool loop_in_bytes,
                 int64_t available, int32_t index) {
    const uint32_t declared = s.length_words * 2;
    sample->volume = static_cast<uint8_t>(std::min<int>(s.volume, 64));
    sample->finetune = static_cast<int8_t>(((s.finetune & 15) ^ 8) * 16 - 128);
    sample->panning = 128;
    sample->bits = 16;
    sample->loop_mode = kLoopNone;
    uint32_t length = static_cast<uint32_t>(std::min<int64_t>(declared, std::max<int64_t>(available, 0)));
    const int32_t data_start = stream_tell(stream);
    uint32_t loop_start = loop_in_bytes ? s.loop_start : s.loop_start * 2;
    uint32_t loop_length = s.loop_words * 2;
    bool looped = s.loop_words > 1 && loop_start < length;
    sample->length = length;
    if (looped) {
        loop_length = std::min(loop_length, length - loop_start);
        sample->length = loop_start + loop_length;
        sample->loop_start = loop_start;
        sample->loop_length = loop_length;
        sample->loop_mode = loop_length > 0 ? kLoopForward : kLoopNone;
    }
    if (sample->loop_mode == kLoopNone) {
        sample->loop_start = 0;
        sample->loop_length = sample->length;
    }
    if (sample->length > 0) {
        sample->data = static_cast<int16_t*>(mem_alloc((static_cast<size_t>(sample->length) + kTailFrames) * 2));
        if (!sample->data) return out_of_memory();
        std::vector<uint8_t> bytes(sample->length);
        stream_read(stream, bytes.data(), static_cast<int32_t>(bytes.size()));
        if (m->on_sample_load) m->on_sample_load(bytes.data(), static_cast<int32_t>(bytes.size()), 8, index, 0);
        for (uint32_t k = 0; k < sample->length; ++k) sample->data[k] = static_cast<int16_t>(static_cast<uint16_t>(bytes[k] << 8));
        const uint32_t loop_end = sample->loop_start + sample->loop_length;
        if (sample->loop_mode == kLoopForward) sample->data[loop_end] = sample->data[sample->loop_start];
    }
    stream_seek(stream, static_cast<int32_t>(std::min<int64_t>(int64_t{data_start} + declared, INT32_MAX)), kSeekFromStart);
    return true;
}

bool read_samples(Module* m, ModuleStream* stream, const Header& h, const uint8_t* headers, int32_t file_size) {
    m->instrument_count = static_cast<int16_t>(h.samples);
    m->instruments = static_cast<Instrument*>(mem_alloc_array(static_cast<size_t>(h.samples), sizeof(Instrument)));
    if (!m->instruments) return out_of_memory();
    m->text->instruments.resize(static_cast<size_t>(h.samples));
    m->text->samples.resize(static_cast<size_t>(h.samples));
    for (int i = 0; i < h.samples; ++i) {
        const uint8_t* b = headers + i * kSampleHeaderBytes;
        m->text->instruments[static_cast<size_t>(i)] = module_text_field(reinterpret_cast<const char*>(b), 22);
        m->text->samples[static_cast<size_t>(i)].resize(kInstrumentSamples);
        Instrument* instrument = &m->instruments[i];
        instrument->sample_count = 1;
        instrument->slot_count = kInstrumentSamples;
        instrument->samples = static_cast<Sample**>(mem_alloc_array(kInstrumentSamples, sizeof(Sample*)));
        if (!instrument->samples) return out_of_memory();
        for (int j = 0; j < kInstrumentSamples; ++j) instrument->samples[j] = &empty_sample;
        auto* sample = static_cast<Sample*>(mem_alloc(sizeof(Sample)));
        if (!sample) return out_of_memory();
        instrument->samples[0] = sample;
        const int64_t available = int64_t{file_size} - stream_tell(stream);
        if (!read_sample(m, stream, sample, sample_header(b), h.samples == 15, available, i)) return false;
    }
    return true;
}
}  // namespace

bool mod_recognise(ModuleStream* stream) {
    uint8_t header[1084] = {};
    const int32_t size = image_size(stream);
    stream_seek(stream, 0, kSeekFromStart);
    stream_read(stream, header, sizeof header);
    bool flt8 = false;
    if (size >= 1084 && signature_channels(reinterpret_cast<const char*>(header + 1080), &flt8) > 0) return true;
    return plausible_15_sample(header, size);
}

bool mod_parse(Module* m, ModuleStream* stream) {
    m->format = SongFormat::mod;
    m->on_tick = replay_tick;
    m->initial_global_volume = 64;
    m->default_speed = 6;
    m->default_bpm = 125;
    const int32_t file_size = image_size(stream);
    uint8_t header[1084] = {};
    stream_seek(stream, 0, kSeekFromStart);
    stream_read(stream, header, sizeof header);
    Header h;
    const int channels = file_size >= 1084 ? signature_channels(reinterpret_cast<const char*>(header + 1080), &h.flt8) : 0;
    if (channels > 0) {
        h.channels = channels;
        std::memcpy(h.signature, header + 1080, 4);
    } else {
        h.samples = 15;
    }
    if (h.channels > kMaxChannels) return fail("the signature names more than 32 channels");
    m->channel_count = static_cast<int16_t>(h.channels);
    m->text->name = module_text_field(reinterpret_cast<const char*>(header), 20);
    m->text->format = h.samples == 15 ? "MOD (15 samples)" : std::string("MOD (") + module_text_field(h.signature, 4) + ")";
    const int song_at = 20 + h.samples * kSampleHeaderBytes;
    const int song_length = header[song_at];
    if (song_length == 0) return fail("the song has no orders");
    m->song_length = static_cast<int16_t>(std::min(song_length, kOrderEntries));
    const int restart = header[song_at + 1];
    m->restart_order = static_cast<int16_t>(restart < m->song_length ? restart : 0);
    std::memcpy(m->orders, header + song_at + 2, kOrderEntries);
    const int patterns_at = song_at + 2 + kOrderEntries + (h.samples == 31 ? 4 : 0);
    const int32_t file_channels = h.flt8 ? 4 : h.channels;
    const int64_t pattern_bytes = int64_t{kRows} * file_channels * 4;
    // ProTracker stores every pattern the 128 entries name; some files
    // carry stale entries past the song, and store only what it plays.
    // FLT8's orders name the first of each pair of 4-channel patterns.
    const auto stored = [&h](int span) { return h.flt8 ? span + span % 2 : span; };
    int file_patterns = stored(pattern_span(m->orders, kOrderEntries));
    if (patterns_at + file_patterns * pattern_bytes > file_size) file_patterns = stored(pattern_span(m->orders, m->song_length));
    if (patterns_at + file_patterns * pattern_bytes > file_size) return fail("the file ends inside its patterns");
    if (h.flt8) {
        for (uint8_t& order : m->orders) order = static_cast<uint8_t>(order / 2);
    }
    for (int c = 0; c < h.channels; ++c) m->channel_panning[c] = (c & 3) == 0 || (c & 3) == 3 ? 0 : 255;
    stream_seek(stream, patterns_at, kSeekFromStart);
    return read_patterns(m, stream, h, file_patterns) && read_samples(m, stream, h, header + 20, file_size);
}
