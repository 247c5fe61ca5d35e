// A wave-out device for tests: it plays nothing, and its position is moved
// by hand.
#pragma once
#include <cstdint>

void fake_waveout_reset(bool open_fails = false);
void fake_waveout_set_position(uint32_t bytes);
void fake_waveout_advance(uint32_t bytes);
// The buffer last written, null after a reset.
const int16_t* fake_waveout_buffer();
bool fake_waveout_open();
// A device that went away: its position queries fail from now on.
void fake_waveout_lose_device();
// How often the position was asked for since the last reset.
uint32_t fake_waveout_position_queries();
