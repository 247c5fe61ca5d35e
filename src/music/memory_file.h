// A read-only file over bytes in memory: the loader's view of an XM image.
#pragma once
#include <cstdint>

struct MemoryFile {
    int32_t size;
    int32_t position;  // never above size, never below 0
    const uint8_t* data;
};

// The embedded song (its length is stored directly after the image).
extern const uint8_t song_data[];
extern const int32_t song_size;

// Opens the embedded song; the name is ignored.
void* memfile_open(void* name);
// Opens any image; for tools and tests that load songs from elsewhere.
MemoryFile* memfile_open_image(const uint8_t* data, int32_t size);
int memfile_close(void* file);
void memfile_read(void* destination, int32_t count, void* file);
void memfile_seek(void* file, int32_t offset, uint8_t mode);
int32_t memfile_tell(void* file);
