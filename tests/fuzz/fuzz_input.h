// Reads a fuzzer's bytes as a stream of choices; past the end every choice
// is the smallest, so any input describes something.
#pragma once
#include <cstddef>
#include <cstdint>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }
    // A value from low to high inclusive.
    int range(int low, int high) {
        const auto span = static_cast<unsigned>(high - low) + 1;
        const unsigned raw = span > 256 ? word() : byte();
        return low + static_cast<int>(raw % span);
    }
    bool chance(int in_256) { return byte() < in_256; }
    size_t left() const { return size_ - at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};
