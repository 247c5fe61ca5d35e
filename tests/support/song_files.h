// The Debian test songs (QF_SONG_DIR) for tests that play real music.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// The .xm files in QF_SONG_DIR, sorted; none when it is not set.
inline std::vector<std::filesystem::path> debian_song_files() {
    std::vector<std::filesystem::path> files;
    const char* dir = std::getenv("QF_SONG_DIR");
    if (!dir || !std::filesystem::is_directory(dir)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() == ".xm") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

inline std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
