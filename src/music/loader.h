// Loader internals, visible for tests and tools.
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
bool music_parse_xm(Module* module, ModuleStream* stream);

// Loads an image in memory without the installed file operations, so it
// may run on any thread beside other loads. The bytes are read, not kept.
Module* music_load_image(const uint8_t* data, int32_t size);

// Why this thread's last load returned null, for tools to report.
const char* music_load_error();
