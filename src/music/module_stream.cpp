/*
 * Opens and reads a module through one ModuleStream, over either five file operations or an image
 * in memory. The installed operations are process-wide and are replaced only as a whole. Each
 * opened stream copies the operations it uses, so installing new ones leaves open streams
 * unchanged. Every stream call dispatches on image.data: a non-null value reads the memory image
 * directly, and null goes through the stored operations on handle.
 */
#include "music/module_stream.h"

#include "platform/heap.h"

namespace {
// The presentation's, set once before its song loads; stream_open is the
// only reader. Loads that bring their own operations never read them.
FileCallbacks file_callbacks{};
}  // namespace

void music_set_file_callbacks(FileOpen open, FileClose close, FileRead read, FileSeek seek, FileTell tell) {
    // The five are accepted only together, and a partial set clears them all. So a non-null open,
    // which music_file_callbacks_installed checks, means every operation is present.
    if (open && close && read && seek && tell) {
        file_callbacks = {open, close, read, seek, tell};
    } else {
        file_callbacks = {};
    }
}

bool music_file_callbacks_installed() { return file_callbacks.open != nullptr; }

ModuleStream* stream_open_with(const FileCallbacks& callbacks, void* name) {
    if (!callbacks.open) return nullptr;
    auto* stream = static_cast<ModuleStream*>(mem_alloc(sizeof(ModuleStream)));
    if (!stream) return nullptr;
    stream->callbacks = callbacks;
    stream->handle = callbacks.open(name);
    // A file that fails to open frees the stream, so the caller sees only null.
    if (!stream->handle) {
        mem_free(stream);
        return nullptr;
    }
    return stream;
}

ModuleStream* stream_open(void* name) { return stream_open_with(file_callbacks, name); }

ModuleStream* stream_open_image(const uint8_t* data, int32_t size) {
    auto* stream = static_cast<ModuleStream*>(mem_alloc(sizeof(ModuleStream)));
    if (!stream) return nullptr;
    // A negative size is taken as 0, and reading starts at the image's first byte.
    stream->image = {size < 0 ? 0 : size, 0, data};
    return stream;
}

void stream_close(ModuleStream* stream) {
    if (!stream) return;
    if (!stream->image.data) stream->callbacks.close(stream->handle);
    mem_free(stream);
}

void stream_read(ModuleStream* stream, void* destination, int32_t count) {
    if (!stream) return;
    if (stream->image.data) {
        memfile_read(destination, count, &stream->image);
    } else {
        stream->callbacks.read(destination, count, stream->handle);
    }
}

void stream_seek(ModuleStream* stream, int32_t offset, uint8_t mode) {
    if (!stream) return;
    if (stream->image.data) {
        memfile_seek(&stream->image, offset, mode);
    } else {
        stream->callbacks.seek(stream->handle, offset, mode);
    }
}

int32_t stream_tell(ModuleStream* stream) {
    if (!stream) return 0;
    return stream->image.data ? memfile_tell(&stream->image) : stream->callbacks.tell(stream->handle);
}
