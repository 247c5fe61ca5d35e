/*
 * Encodes frames to PNG on one worker thread, one slot at a time. submit waits until the slot is
 * empty, swaps the caller's buffer in and wakes run. run writes the file with the lock released,
 * records the count or the failing path, then empties the slot. finish waits for the slot, sets
 * stopping_ and joins the thread.
 */
#include "frame_writer.h"

#include "png_file.h"

FrameWriter::FrameWriter() : thread_([this] { run(); }) {}

FrameWriter::~FrameWriter() { finish(); }

bool FrameWriter::submit(int index, std::string path, int width, int height, std::vector<uint8_t>& rgba) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !has_work_; });
    if (failed_ || stopping_) return false;
    index_ = index;
    path_ = std::move(path);
    width_ = width;
    height_ = height;
    // The caller gets the previous frame's buffer back to draw into.
    rgba_.swap(rgba);
    has_work_ = true;
    changed_.notify_all();
    return true;
}

int FrameWriter::finish() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !has_work_; });
        stopping_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    return written_;
}

void FrameWriter::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return has_work_ || stopping_; });
        // A frame still in the slot is written before stopping_ ends the thread, so finish never
        // drops a submitted frame.
        if (!has_work_) return;
        // The lock is dropped while encoding so submit can wait on changed_; the slot's fields
        // stay unchanged until has_work_ is cleared below.
        lock.unlock();
        const bool ok = write_png_rgb(path_, width_, height_, rgba_);
        lock.lock();
        if (ok) {
            written_ = index_ + 1;
        } else {
            failed_ = true;
            failed_path_ = path_;
        }
        has_work_ = false;
        changed_.notify_all();
    }
}
