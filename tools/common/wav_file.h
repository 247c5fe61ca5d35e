// Writes 16-bit stereo PCM WAV files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();
    // False (with errno set) when the file cannot be created.
    bool open(const std::string& path, uint32_t rate);
    bool write(const int16_t* frames, size_t frame_count);
    // Fills in the sizes; false when anything failed to reach the disk.
    bool close();
    uint64_t frames_written() const { return frames_; }

private:
    std::FILE* file_ = nullptr;
    uint64_t frames_ = 0;
    uint32_t rate_ = 44100;
    bool ok_ = true;
};
