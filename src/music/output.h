// Audio output and playback control.
#pragma once
#include <atomic>
#include <cstdint>

#include "music/module.h"

// 1 while the mixing thread fills a block.
extern std::atomic<uint8_t> fill_busy;

bool music_stop(Module* module);
