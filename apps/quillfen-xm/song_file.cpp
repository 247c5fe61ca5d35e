/*
 * Turns a command's song argument into a loaded player: the bytes linked into the program when the
 * argument is exactly kEmbeddedSong, otherwise a file read whole from disk. The bytes go to
 * qfxm_load_profile, and a negative profile is replaced by song_file_default_profile first. Every
 * failure goes through fail, which builds "file: what: why" and either returns it to the caller or
 * prints it on stderr. A SongFile filled by song_file_load holds its player until song_file_free
 * releases it and clears the pointer.
 */
#include "song_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <vector>

extern const uint8_t song_data[];
extern const int32_t song_size;

namespace {
// Returns true with the whole file in bytes, or false with a reason in why. The error_code
// overload keeps is_directory from throwing on a missing path, so opening is then tried and
// reports the failure.
bool read_file(const std::string& path, std::vector<uint8_t>* bytes, std::string* why) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        *why = "is a directory";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = std::strerror(errno);
        return false;
    }
    // In one read: a character at a time costs more than loading the song.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on a stream that cannot seek and 0 on an empty file, and both cases take the
    // read-to-end branch.
    if (size > 0) {
        bytes->resize(static_cast<size_t>(size));
        in.read(reinterpret_cast<char*>(bytes->data()), size);
        // Trims the vector to what was actually read, in case the file shrank after its size was
        // taken.
        bytes->resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    } else {
        // A pipe or a device has no size to ask for: read it to its end.
        in.clear();
        bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Only badbit counts as failure, because reaching the end sets eofbit and failbit on a normal
    // read.
    if (in.bad()) {
        *why = "read error";
        return false;
    }
    return true;
}
}  // namespace

int song_file_default_profile(const std::string& file) {
    // The comparison is on the exact string, so any path, even one holding the same bytes, gets
    // the tracker profile.
    return file == kEmbeddedSong ? QFXM_PROFILE_EXACT : QFXM_PROFILE_TRACKER;
}

namespace {
// Always returns false, so a caller can write return fail(...) in one step.
bool fail(const std::string& file, const char* what, const std::string& why, std::string* failure) {
    const std::string text = file + ": " + what + ": " + why;
    if (failure) {
        *failure = text;
    } else {
        std::fprintf(stderr, "quillfen-xm: %s\n", text.c_str());
    }
    return false;
}
}  // namespace

bool song_file_load(const std::string& file, unsigned rate, int profile, SongFile* song, std::string* failure) {
    // The label is set before loading so that it names the file even when loading fails.
    song->label = file;
    std::vector<uint8_t> bytes;
    std::string why;
    if (file == kEmbeddedSong) {
        // The very bytes linked into the presentation.
        song->label = "embedded song";
        bytes.assign(song_data, song_data + song_size);
    } else if (!read_file(file, &bytes, &why)) {
        return fail(file, "cannot read", why, failure);
    }
    // The player writes its refusal reason into this buffer, and fail reads it only when the
    // player is null.
    char error[256];
    if (profile < 0) profile = song_file_default_profile(file);
    song->player = qfxm_load_profile(bytes.data(), bytes.size(), rate, profile, error, sizeof error);
    if (!song->player) return fail(file, "refused", error, failure);
    return true;
}

void song_file_free(SongFile* song) {
    qfxm_free(song->player);
    song->player = nullptr;
}
