// Loading a song from bytes in memory, without the installed file
// operations: for the library and tools. music_load (module.h) is the
// presentation's way in.
#pragma once
#include <cstdint>

#include "music/module.h"

// Loads an image in memory; it may run on any thread beside other loads.
// The bytes are read, not kept.
Module* music_load_image(const uint8_t* data, int32_t size, PlayProfile profile = PlayProfile::exact);

// Why this thread's last load returned null, for tools to report.
const char* music_load_error();
