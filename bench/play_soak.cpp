// play_soak [SECONDS]: the play path in real time on a device whose
// position moves with the wall clock, while a busy thread keeps the other
// core loaded. Reports how far ahead of the device the mixing thread stays
// and every underrun (the device reaching audio not yet refilled).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "bench_songs.h"
#include "music/memory_file.h"
#include "music/output.h"
#include "platform/fake/fake_waveout.h"
#include "platform/fake/recording.h"

namespace {
const std::vector<uint8_t>* soak_image = nullptr;
void* open_soak_image(void*) {
    return memfile_open_image(soak_image->data(), static_cast<int32_t>(soak_image->size()));
}
}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    static const std::vector<uint8_t> image = xmw::write(bench_song_32_channels());
    soak_image = &image;
    recording_reset();
    fake_waveout_reset();
    music_set_file_callbacks(open_soak_image, memfile_close, memfile_read, memfile_seek, memfile_tell);
    Module* song = music_load(nullptr, nullptr);
    if (!song || !music_open_output(44100) || !music_play(song)) {
        std::fprintf(stderr, "play_soak: cannot start\n");
        return 1;
    }
    std::atomic<bool> running{true};
    std::thread busy([&running] {
        volatile uint64_t x = 0;
        while (running) x = x * 6364136223846793005u + 1;
    });
    const auto start = std::chrono::steady_clock::now();
    int64_t filled = kBlockCount;  // the prefill
    int32_t last_write = music_write_block();
    int64_t underruns = 0, min_lead = kBlockCount;
    while (true) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= seconds) break;
        const auto played_frames = static_cast<uint64_t>(elapsed * 44100);
        fake_waveout_set_position(static_cast<uint32_t>(played_frames * 4));
        const int32_t write = music_write_block();
        filled += (write - last_write + kBlockCount) % kBlockCount;
        last_write = write;
        const int64_t device_block = static_cast<int64_t>(played_frames / static_cast<uint64_t>(music_device_geometry().block_frames));
        const int64_t lead = filled - device_block;
        min_lead = std::min(min_lead, lead);
        if (lead <= 0) ++underruns;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    running = false;
    busy.join();
    music_free(song);
    music_close_output();
    std::printf("play_soak: %.0f s with the other core busy: %lld underrun polls, least lead %lld blocks (%.0f ms)\n",
                seconds, static_cast<long long>(underruns), static_cast<long long>(min_lead), min_lead * 20.0);
    return underruns == 0 ? 0 : 1;
}
