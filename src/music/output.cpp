#include "music/output.h"

std::atomic<uint8_t> fill_busy{0};

bool music_stop(Module* module) { return module != nullptr; }
