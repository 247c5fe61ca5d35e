#include "wav_file.h"

namespace {
void put_u32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void put_u16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void fill_header(uint8_t* header, uint32_t rate, uint32_t data_bytes) {
    const uint8_t fixed[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0};
    for (size_t i = 0; i < sizeof fixed; ++i) header[i] = fixed[i];
    put_u32(header + 4, 36 + data_bytes);
    put_u16(header + 20, 1);  // PCM
    put_u16(header + 22, 2);  // stereo
    put_u32(header + 24, rate);
    put_u32(header + 28, rate * 4);
    put_u16(header + 32, 4);
    put_u16(header + 34, 16);
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    put_u32(header + 40, data_bytes);
}
}  // namespace

WavWriter::~WavWriter() {
    if (file_) std::fclose(file_);
}

bool WavWriter::open(const std::string& path, uint32_t rate) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    uint8_t header[44];
    fill_header(header, rate, 0);
    ok_ = std::fwrite(header, 1, sizeof header, file_) == sizeof header;
    frames_ = 0;
    rate_ = rate;
    return ok_;
}

bool WavWriter::write(const int16_t* frames, size_t frame_count) {
    if (!file_) return false;
    // The file is little-endian, as is every machine this builds for.
    ok_ = ok_ && std::fwrite(frames, 4, frame_count, file_) == frame_count;
    frames_ += frame_count;
    return ok_;
}

bool WavWriter::close() {
    if (!file_) return false;
    uint8_t header[44];
    fill_header(header, rate_, static_cast<uint32_t>(frames_ * 4));
    ok_ = ok_ && std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, file_) == sizeof header;
    ok_ = (std::fclose(file_) == 0) && ok_;
    file_ = nullptr;
    return ok_;
}
