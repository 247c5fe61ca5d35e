// Loader internals, visible for tests and tools.
#pragma once
#include "music/module.h"

struct ModuleStream {
    void* handle;
};

ModuleStream* stream_open(void* name);
void stream_close(ModuleStream* stream);
void stream_read(ModuleStream* stream, void* destination, int32_t count);
void stream_seek(ModuleStream* stream, int32_t offset, uint8_t mode);
int32_t stream_tell(ModuleStream* stream);
bool music_parse_xm(Module* module, ModuleStream* stream);

// Why the last music_load returned null, for tools to report.
const char* music_load_error();
