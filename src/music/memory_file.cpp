/*
 * Gives an in-memory song image file-like calls: opening allocates a cursor over the caller's
 * bytes without copying them, reads and seeks stay clamped inside the image, and closing frees
 * only the cursor.
 */
#include "music/memory_file.h"

#include <cstring>

#include "music/module.h"
#include "platform/heap.h"

MemoryFile* memfile_open_image(const uint8_t* data, int32_t size) {
    auto* file = static_cast<MemoryFile*>(mem_alloc(sizeof(MemoryFile)));
    if (!file) return nullptr;
    // A negative size opens an empty image.
    file->size = size < 0 ? 0 : size;
    file->position = 0;
    file->data = data;
    return file;
}

int memfile_close(void* file) {
    mem_free(file);
    return 0;
}

void memfile_read(void* destination, int32_t count, void* handle) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (count <= 0) return;
    // Summed in 64 bits so it cannot overflow; size 100, position 90, count 20 copies 10 bytes.
    if (static_cast<int64_t>(file->position) + count >= file->size) count = file->size - file->position;
    if (count <= 0) return;
    std::memcpy(destination, file->data + file->position, static_cast<size_t>(count));
    file->position += count;
}

void memfile_seek(void* handle, int32_t offset, uint8_t mode) {
    auto* file = static_cast<MemoryFile*>(handle);
    // 64 bits keep offset sums from overflowing before the clamps.
    int64_t position = file->position;
    switch (mode) {
        case kSeekFromStart: position = offset; break;
        case kSeekFromCurrent: position += offset; break;
        case kSeekFromEnd: position = static_cast<int64_t>(file->size) + offset; break;
        // An unknown mode leaves the position unchanged.
        default: return;
    }
    if (position > file->size) position = file->size;
    // A negative position would make the next read copy from before the
    // image; damaged files can ask for one.
    if (position < 0) position = 0;
    file->position = static_cast<int32_t>(position);
}

int32_t memfile_tell(void* handle) { return static_cast<MemoryFile*>(handle)->position; }
