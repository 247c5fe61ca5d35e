// The random numbers the effects draw from: a Mersenne Twister reduced to
// 15 bits, seeded once by the host.
#pragma once
#include <cstdint>

void rand_seed(uint32_t seed);
// 15-bit values 0 to 32767.
int rand_next();

// The float nearest 1/32767, with which callers scale rand_next to 0..1.
constexpr float rand_unit = 3.051851e-5f;
