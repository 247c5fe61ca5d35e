// Writes stereo WAV files: 16-bit PCM or 32-bit float, to a path or to
// standard output. A file that could not be written whole is removed, so
// no WAV is left whose header promises data it does not hold.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

enum class WavFormat { pcm16, float32 };

class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();
    // path "-" writes to standard output, which cannot be rewound: the
    // frame count must then be known now (known_frames). False (with errno
    // set) when the file cannot be created.
    bool open(const std::string& path, uint32_t rate, WavFormat format = WavFormat::pcm16,
              int64_t known_frames = -1);
    bool write(const int16_t* frames, size_t frame_count);
    bool write(const float* frames, size_t frame_count);
    // Fills in the sizes; false when anything failed to reach the disk, and
    // then the file is gone.
    bool close();
    uint64_t frames_written() const { return frames_; }

private:
    bool write_bytes(const void* data, size_t size);
    bool write_header(uint64_t frames);
    std::FILE* file_ = nullptr;
    std::string path_;
    bool to_stdout_ = false;
    WavFormat format_ = WavFormat::pcm16;
    uint64_t frames_ = 0;
    int64_t known_frames_ = -1;
    uint32_t rate_ = 44100;
    bool ok_ = true;
};
