// The loader's reading side: a stream over five file operations. They are
// either the installed ones, which the presentation sets once for its song
// and which are shared by the whole process, or ones a load brings along,
// which touch nothing shared.
#pragma once
#include "music/module.h"

struct ModuleStream {
    void* handle;
    FileCallbacks callbacks;
};

// Opens through the installed file operations, or through the given ones.
ModuleStream* stream_open(void* name);
ModuleStream* stream_open_with(const FileCallbacks& callbacks, void* name);
void stream_close(ModuleStream* stream);
void stream_read(ModuleStream* stream, void* destination, int32_t count);
void stream_seek(ModuleStream* stream, int32_t offset, uint8_t mode);
int32_t stream_tell(ModuleStream* stream);
