/*
 * Pins the generator's exact output for two seeds and checks its range over a long run.
 */
#include "platform/runtime_random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> FirstFive(uint32_t seed) {
  orv::Srand(seed);
  std::vector<int> out;
  for (int i = 0; i < 5; ++i) out.push_back(orv::Rand());
  return out;
}

TEST(RuntimeRandom, KnownSequences) {
  // Seed 1 gives the state 214013 + 2531011 = 2745024, and shifted right by 16 bits that is 41.
  EXPECT_EQ(FirstFive(1), (std::vector<int>{41, 18467, 6334, 26500, 19169}));
  EXPECT_EQ(FirstFive(444), (std::vector<int>{1488, 28651, 23074, 4180, 1006}));
}

TEST(RuntimeRandom, StaysInFifteenBits) {
  orv::Srand(12345);
  for (int i = 0; i < 100000; ++i) {
    int r = orv::Rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, orv::kRandMax);
  }
}

}  // namespace
