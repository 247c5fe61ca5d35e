#include "wav_file.h"

#include <sys/stat.h>

#include <cstdio>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include <vector>

namespace {
void put_u32(std::vector<uint8_t>* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void put_u16(std::vector<uint8_t>* out, uint16_t value) {
    out->push_back(static_cast<uint8_t>(value));
    out->push_back(static_cast<uint8_t>(value >> 8));
}

// Byte by byte: GCC 12 takes a range insert into the empty vector for an
// overflow in sanitizer builds.
void put_tag(std::vector<uint8_t>* out, const char* tag) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(tag[i]));
}

// PCM has the plain 16-byte format chunk; float carries the extension size
// and a fact chunk, as the format asks of everything but PCM.
std::vector<uint8_t> header_bytes(uint32_t rate, WavFormat format, uint64_t frames) {
    const bool is_float = format == WavFormat::float32;
    const uint16_t frame_bytes = is_float ? 8 : 4;
    const auto data_bytes = static_cast<uint32_t>(frames * frame_bytes);
    const uint32_t format_size = is_float ? 18 : 16;
    const uint32_t fact_size = is_float ? 12 : 0;
    std::vector<uint8_t> h;
    put_tag(&h, "RIFF");
    put_u32(&h, 4 + (8 + format_size) + fact_size + 8 + data_bytes);
    put_tag(&h, "WAVE");
    put_tag(&h, "fmt ");
    put_u32(&h, format_size);
    put_u16(&h, is_float ? 3 : 1);
    put_u16(&h, 2);
    put_u32(&h, rate);
    put_u32(&h, rate * frame_bytes);
    put_u16(&h, frame_bytes);
    put_u16(&h, is_float ? 32 : 16);
    if (is_float) {
        put_u16(&h, 0);
        put_tag(&h, "fact");
        put_u32(&h, 4);
        put_u32(&h, static_cast<uint32_t>(frames));
    }
    put_tag(&h, "data");
    put_u32(&h, data_bytes);
    return h;
}
}  // namespace

WavWriter::~WavWriter() {
    if (file_) close();
}

bool WavWriter::write_bytes(const void* data, size_t size) {
    ok_ = ok_ && std::fwrite(data, 1, size, file_) == size;
    return ok_;
}

bool WavWriter::write_header(uint64_t frames) {
    const std::vector<uint8_t> header = header_bytes(rate_, format_, frames);
    return write_bytes(header.data(), header.size());
}

bool WavWriter::open(const std::string& path, uint32_t rate, WavFormat format, int64_t known_frames) {
    path_ = path;
    to_stdout_ = path == "-";
    if (to_stdout_ && known_frames < 0) return false;
    file_ = to_stdout_ ? stdout : std::fopen(path.c_str(), "wb");
    if (!file_) return false;
#ifdef _WIN32
    // Standard output starts in text mode there, which would turn every
    // byte 10 of the sound into 13 10.
    if (to_stdout_) _setmode(_fileno(stdout), _O_BINARY);
#endif
    rate_ = rate;
    format_ = format;
    known_frames_ = known_frames;
    frames_ = 0;
    ok_ = true;
    return write_header(known_frames >= 0 ? static_cast<uint64_t>(known_frames) : 0);
}

bool WavWriter::write(const int16_t* frames, size_t frame_count) {
    if (!file_ || format_ != WavFormat::pcm16) return false;
    // The file is little-endian, as is every machine this builds for.
    frames_ += frame_count;
    return write_bytes(frames, frame_count * 4);
}

bool WavWriter::write(const float* frames, size_t frame_count) {
    if (!file_ || format_ != WavFormat::float32) return false;
    frames_ += frame_count;
    return write_bytes(frames, frame_count * 8);
}

bool WavWriter::close() {
    if (!file_) return false;
    if (known_frames_ >= 0) {
        ok_ = ok_ && frames_ == static_cast<uint64_t>(known_frames_);
    } else if (ok_) {
        ok_ = std::fseek(file_, 0, SEEK_SET) == 0 && write_header(frames_);
    }
    ok_ = (to_stdout_ ? std::fflush(file_) == 0 : std::fclose(file_) == 0) && ok_;
    file_ = nullptr;
    // Only a file this writer made is removed: a device such as /dev/full
    // or a pipe stays as it was.
    struct stat info {};
    if (!ok_ && !to_stdout_ && stat(path_.c_str(), &info) == 0 && S_ISREG(info.st_mode)) std::remove(path_.c_str());
    return ok_;
}
