// Effect parameters and volume-column bytes built from their named parts,
// for songs the tests write.
#pragma once
#include <cstdint>

#include "music/xm_format.h"

// The parameter of Exy.
constexpr uint8_t extended(XmExtendedEffect x, int y) { return static_cast<uint8_t>(x << 4 | y); }
// A volume-column command with its value.
constexpr uint8_t volume_command(XmVolumeCommand command, int y) { return static_cast<uint8_t>(command << 4 | y); }
// A volume-column byte that sets the volume (0 to 64).
constexpr uint8_t volume_set(int volume) { return static_cast<uint8_t>(kVolumeColumnSetFirst + volume); }
