// What the wave-out devices that play straight from the caller's buffer
// (SDL's and the web's) share: the one format they take, and headers that
// need nothing prepared beyond their flag.
#pragma once
#include "platform/waveout.h"

// 16-bit stereo PCM, the only format these devices play.
bool waveout_format_is_stereo16(const WAVEFORMATEX* format);
