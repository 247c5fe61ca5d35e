// Writes the captured frames as PNG files on a thread of its own, one frame
// behind the drawing: while it encodes frame k, the device draws frame k + 1.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FrameWriter {
public:
    FrameWriter();
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Hands over frame number index (frames go in order from 0); waits while
    // the frame before is still being written. False once a frame could not
    // be written: nothing more is taken.
    bool submit(int index, std::string path, int width, int height, std::vector<uint8_t>& rgba);
    // Waits for the frame in hand; the number of frames written whole, from
    // frame 0 on without a gap.
    int finish();
    // The path of the frame that could not be written, if any.
    const std::string& failed_path() const { return failed_path_; }

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    bool has_work_ = false, stopping_ = false, failed_ = false;
    int index_ = 0, written_ = 0, width_ = 0, height_ = 0;
    std::string path_, failed_path_;
    std::vector<uint8_t> rgba_;
    std::thread thread_;
};
