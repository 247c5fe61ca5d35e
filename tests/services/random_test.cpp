#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "services/random.h"

namespace {
// An independent reference: the standard engine loaded with this program's
// seeding, which is seed + 1 followed by multiplication by 69069.
std::mt19937 reference_for(uint32_t seed) {
    std::vector<uint32_t> words(624);
    words[0] = seed + 1;
    for (size_t i = 1; i < words.size(); ++i) words[i] = words[i - 1] * 69069u;
    std::mt19937 engine;
    std::stringstream state;
    for (uint32_t word : words) state << word << ' ';
    state << 624;  // the state is used up: the first draw regenerates it
    state >> engine;
    return engine;
}

void expect_sequence(uint32_t seed, int count) {
    std::mt19937 reference = reference_for(seed);
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(rand_next(), static_cast<int>(reference() & 0x7FFF)) << "seed " << seed << " draw " << i;
    }
}

TEST(Random, MatchesReferenceAcrossRegenerations) {
    for (uint32_t seed : {0u, 1u, 4357u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        rand_seed(seed);
        expect_sequence(seed, 2000);
    }
}

TEST(Random, SeedZeroGivesNonZeroState) {
    rand_seed(0);
    int nonzero = 0;
    for (int i = 0; i < 16; ++i) nonzero += rand_next() != 0;
    EXPECT_GT(nonzero, 0);
}

TEST(Random, ValuesAreFifteenBits) {
    rand_seed(99);
    for (int i = 0; i < 5000; ++i) {
        const int value = rand_next();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
    }
}
}  // namespace
