// MT19937 with this program's own seeding (seed + 1, multiplier 69069),
// which differs from the usual initialisation.
#include "services/random.h"

namespace {
constexpr int kWords = 624;
constexpr int kMiddle = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7FFFFFFFu;
// One past kWords, so rand_next regenerates at kWords either way, but only this value also seeds
// with 4357 first; an unseeded generator still gives a fixed sequence.
constexpr int kUnseeded = 625;

uint32_t rand_state[kWords];
int rand_index = kUnseeded;

uint32_t twist(uint32_t current, uint32_t next, uint32_t partner) {
    const uint32_t y = (current & kUpper) | (next & kLower);
    return partner ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
}

void rand_regenerate() {
    for (int k = 0; k < kWords - 1; ++k) {
        // The partner is 397 words ahead and wraps round: k=0 pairs with 397, k=226 with 623,
        // k=227 with 0 and k=622 with 395.
        const int partner = k < kWords - kMiddle ? k + kMiddle : k - (kWords - kMiddle);
        rand_state[k] = twist(rand_state[k], rand_state[k + 1], rand_state[partner]);
    }
    rand_state[kWords - 1] = twist(rand_state[kWords - 1], rand_state[0], rand_state[kMiddle - 1]);
    rand_index = 0;
}
}  // namespace

void rand_seed(uint32_t seed) {
    rand_state[0] = seed + 1u;
    for (int i = 1; i < kWords; ++i) rand_state[i] = rand_state[i - 1] * 69069u;
    // With the index at kWords, the first rand_next after seeding twists the whole state before it
    // hands out word 0.
    rand_index = kWords;
}

int rand_next() {
    if (rand_index >= kWords) {
        if (rand_index == kUnseeded) rand_seed(4357);
        rand_regenerate();
    }
    uint32_t y = rand_state[rand_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return static_cast<int>(y & 0x7FFFu);
}
