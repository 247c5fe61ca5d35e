// audio_check: measures and compares audio files for the end-to-end tests.
//   audio_check stats FILE.wav
//       peak, RMS, and the share of silent 1-second windows; exit 1 when the
//       file holds no sound.
//   audio_check same DEVICE.raw RENDER.wav MIN_SECONDS
//       the raw 16-bit stereo a device was given equals the render after a
//       leading stretch of silence, over at least MIN_SECONDS.
//   audio_check starts DEVICE.raw RENDER.wav MIN_SECONDS
//       the same, over the first MIN_SECONDS at least: for devices that may
//       take sound faster than it plays, where a mixer that writes ahead of
//       the play position can fall behind later on.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
std::vector<int16_t> read_samples(const std::string& path, size_t skip_bytes) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < skip_bytes) return {};
    std::vector<int16_t> samples((bytes.size() - skip_bytes) / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        const auto lo = static_cast<uint8_t>(bytes[skip_bytes + 2 * i]);
        const auto hi = static_cast<uint8_t>(bytes[skip_bytes + 2 * i + 1]);
        samples[i] = static_cast<int16_t>(lo | (hi << 8));
    }
    return samples;
}

int stats(const std::string& path) {
    const std::vector<int16_t> s = read_samples(path, 44);
    if (s.empty()) {
        std::printf("%s: no samples\n", path.c_str());
        return 1;
    }
    double sum = 0;
    int peak = 0;
    for (int16_t v : s) {
        sum += static_cast<double>(v) * v;
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    const size_t window = 44100 * 2;
    size_t windows = 0, silent = 0;
    for (size_t start = 0; start + window <= s.size(); start += window, ++windows) {
        double w = 0;
        for (size_t i = start; i < start + window; ++i) w += static_cast<double>(s[i]) * s[i];
        if (std::sqrt(w / window) < 30) ++silent;
    }
    const double rms = std::sqrt(sum / static_cast<double>(s.size()));
    std::printf("%s: seconds %.2f peak %d rms %.1f silent_windows %zu/%zu\n", path.c_str(),
                static_cast<double>(s.size()) / 88200, peak, rms, silent, windows);
    return (rms > 100 && peak > 1000) ? 0 : 1;
}

int same(const std::string& raw_path, const std::string& wav_path, double min_seconds, bool whole) {
    const std::vector<int16_t> device = read_samples(raw_path, 0);
    const std::vector<int16_t> render = read_samples(wav_path, 44);
    const size_t probe = 4000;
    if (render.size() < probe) return 1;
    for (size_t offset = 0; offset + probe <= device.size(); offset += 2) {
        if (device[offset] != 0 && device[offset] != render[0]) {
            std::printf("sound before the render begins at sample %zu\n", offset);
            return 1;
        }
        if (!std::equal(render.begin(), render.begin() + probe, device.begin() + static_cast<long>(offset))) continue;
        const size_t n = std::min(device.size() - offset, render.size());
        const size_t equal_run = static_cast<size_t>(
            std::mismatch(render.begin(), render.begin() + static_cast<long>(n), device.begin() + static_cast<long>(offset))
                .first -
            render.begin());
        const bool equal = equal_run == n;
        std::printf("device begins after %zu silent samples; %s over %.2f s", offset, equal ? "equal" : "DIFFERENT",
                    static_cast<double>(n) / 88200);
        if (!equal) std::printf(" (equal over the first %.2f s)", static_cast<double>(equal_run) / 88200);
        std::printf("\n");
        const double seconds = static_cast<double>(whole ? (equal ? n : 0) : equal_run) / 88200;
        return seconds >= min_seconds ? 0 : 1;
    }
    std::printf("the render's start was not found in the device output\n");
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "stats" && argc == 3) return stats(argv[2]);
    if (command == "same" && argc == 5) return same(argv[2], argv[3], std::atof(argv[4]), true);
    if (command == "starts" && argc == 5) return same(argv[2], argv[3], std::atof(argv[4]), false);
    std::fprintf(stderr, "usage: audio_check stats FILE.wav | same|starts DEVICE.raw RENDER.wav MIN_SECONDS\n");
    return 2;
}
