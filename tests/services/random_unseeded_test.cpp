#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "services/random.h"

namespace {
// Runs in its own process so that nothing has seeded the generator before.
TEST(RandomUnseeded, FirstDrawSeedsWith4357) {
    int first[8];
    for (int& value : first) value = rand_next();
    rand_seed(4357);
    for (int value : first) EXPECT_EQ(rand_next(), value);
}
}  // namespace
