/*
 * Fills a SongSource with song bytes, either copied from the linked-in song_data or read whole
 * from a file, then has the music loader open those bytes through memory-file callbacks rather
 * than a path. The open callback reaches the bytes only through the file-scope open_image pointer,
 * so song_source_load sets it just before music_load. song_source_free releases only the module.
 */
#include "song_source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "music/loader.h"
#include "music/memory_file.h"

namespace {
const std::vector<uint8_t>* open_image = nullptr;

void* open_loaded_image(void*) {
    // The size fits in int32_t because read_file refuses anything over 0x7FFFFFFF bytes.
    return memfile_open_image(open_image->data(), static_cast<int32_t>(open_image->size()));
}

bool read_file(const std::string& path, std::vector<uint8_t>* bytes, std::string* why) {
    std::error_code error;
    // The error_code overload keeps a failed check from throwing; such a failure counts as not a
    // directory, and the open below then reports the problem.
    if (std::filesystem::is_directory(path, error)) {
        *why = "is a directory";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = std::strerror(errno);
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *why = "read error";
        return false;
    }
    if (bytes->size() > 0x7FFFFFFF) {
        *why = "file too large";
        return false;
    }
    return true;
}
}  // namespace

bool song_source_load(const std::string& file, SongSource* source) {
    source->label = file;
    std::string why;
    if (file == kEmbeddedSong) {
        // The very bytes linked into the presentation.
        source->label = "embedded song";
        source->image.assign(song_data, song_data + song_size);
    } else if (!read_file(file, &source->image, &why)) {
        std::fprintf(stderr, "quillfen-xm: %s: cannot read: %s\n", file.c_str(), why.c_str());
        return false;
    }
    open_image = &source->image;
    music_set_file_callbacks(open_loaded_image, memfile_close, memfile_read, memfile_seek, memfile_tell);
    source->module = music_load(nullptr, nullptr);
    if (!source->module) {
        std::fprintf(stderr, "quillfen-xm: %s: refused: %s\n", file.c_str(), music_load_error());
        return false;
    }
    return true;
}

void song_source_free(SongSource* source) {
    music_free(source->module);
    source->module = nullptr;
}

std::string song_source_title(const SongSource& source) {
    const std::vector<uint8_t>& image = source.image;
    std::string title;
    // Takes header bytes 17 through 36, stopping at the first zero byte or at the end of a short
    // image, shows bytes outside printable ASCII as '?', and trims trailing spaces.
    for (size_t i = 17; i < 37 && i < image.size() && image[i] != 0; ++i) {
        title += (image[i] >= 32 && image[i] < 127) ? static_cast<char>(image[i]) : '?';
    }
    while (!title.empty() && title.back() == ' ') title.pop_back();
    return title;
}
