// The loader's reading side: a stream over five file operations. They are
// either the installed ones, which the presentation sets once for its song
// and which are shared by the whole process, or ones a load brings along,
// which touch nothing shared.
#pragma once
#include "music/memory_file.h"
#include "music/module.h"

struct ModuleStream {
    void* handle;
    FileCallbacks callbacks;
    // Set (data not null) when the stream reads an image in memory itself:
    // the loader then takes bytes from it without a call through a pointer
    // per read.
    MemoryFile image;
};

// Opens through the installed file operations, or through the given ones,
// or over an image in memory (read by the memory-file operations, called
// directly). Null when the file does not open or memory runs out.
ModuleStream* stream_open(void* name);
ModuleStream* stream_open_with(const FileCallbacks& callbacks, void* name);
ModuleStream* stream_open_image(const uint8_t* data, int32_t size);
void stream_close(ModuleStream* stream);
void stream_read(ModuleStream* stream, void* destination, int32_t count);
void stream_seek(ModuleStream* stream, int32_t offset, uint8_t mode);
int32_t stream_tell(ModuleStream* stream);
