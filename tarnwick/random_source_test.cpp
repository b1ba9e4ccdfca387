/*
 * Pins the random source to exact values, so that a change in the generator or in how a draw
 * becomes a number shows up at once. Each sequence starts from a new generator with the fixed
 * seed, and the expectations follow the order of its draws. Reordering calls on one generator
 * would therefore break them.
 */
#include "random_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qel {
namespace {

TEST(RandomSource, Mt19937FromTheFixedSeed) {
  Generator g(kGeneratorSeed);
  const std::vector<std::uint32_t> first = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u,
                                           4161255391u, 3922919429u, 949333985u,  2715962298u, 1323567403u};
  for (std::uint32_t expected : first) EXPECT_EQ(g(), expected);
  Generator h(kGeneratorSeed);
  // Drops 9999 draws, so that the next is the 10000th, the check value the C++ standard gives for
  // mt19937 with its default seed.
  for (int i = 1; i < 10000; ++i) h();
  EXPECT_EQ(h(), 4123659995u);
}

TEST(RandomSource, UniformIntUsesBucketsOfTheRawDraw) {
  Generator g(kGeneratorSeed);
  // [0,1] is the top bit: 3499211612, 581869302, 3890346734, 3586334585
  EXPECT_EQ(UniformInt(g, 0, 1), 1);
  EXPECT_EQ(UniformInt(g, 0, 1), 0);
  EXPECT_EQ(UniformInt(g, 0, 1), 1);
  EXPECT_EQ(UniformInt(g, 0, 2), 2);  // 3586334585 in buckets of 1431655765
  Generator h(kGeneratorSeed);
  // Four values take the top two bits of the draw: 3499211612 >> 30 is 3.
  EXPECT_EQ(UniformInt(h, 0, 3), static_cast<int>(3499211612u >> 30));
  Generator k(kGeneratorSeed);
  EXPECT_EQ(UniformInt(k, -2, 1), -2 + static_cast<int>(3499211612u >> 30));
}

TEST(RandomSource, EqualBoundsConsumeNoDraw) {
  Generator g(kGeneratorSeed);
  EXPECT_EQ(UniformInt(g, 5, 5), 5);
  // The generator still yields its first output, so the call above took nothing from it.
  EXPECT_EQ(g(), 3499211612u);
}

TEST(RandomSource, UniformRealScalesTheRawDraw) {
  Generator g(kGeneratorSeed);
  EXPECT_EQ(UniformReal(g, 0.0, 1.0), 0.8147236919030547);
  Generator h(kGeneratorSeed);
  // The draw is divided by 2^32, then scaled by the width 2 and shifted by 2, giving about 3.63.
  EXPECT_EQ(UniformReal(h, 2.0, 4.0), 3499211612.0 / 4294967296.0 * 2.0 + 2.0);
}

TEST(RandomSource, LevelsAreEquallySpacedFromMinToMax) {
  EXPECT_EQ(LevelValue(0, 3, 0.0, 10.0), 0.0);
  EXPECT_EQ(LevelValue(1, 3, 0.0, 10.0), 5.0);
  EXPECT_EQ(LevelValue(2, 3, 0.0, 10.0), 10.0);
  EXPECT_EQ(LevelValue(1, 2, -1.0, 1.0), 1.0);
  // The default range gives the coded levels 2k/(L-1) - 1 bit for bit, so a
  // JG exchange on the default range writes exactly the coded values.
  for (int l = 2; l <= 40; ++l)
    for (int k = 0; k < l; ++k) EXPECT_EQ(LevelValue(k, l, -1.0, 1.0), 2.0 * k / (l - 1) - 1.0) << l << "," << k;

  Generator g(kGeneratorSeed);
  EXPECT_EQ(RandomLevel(g, 2, -1.0, 1.0), 1.0);   // top bit 1
  EXPECT_EQ(RandomLevel(g, 2, -1.0, 1.0), -1.0);  // top bit 0
  Generator h(kGeneratorSeed);
  // A level count of 0 takes the continuous branch, which scales the first real draw to the range.
  EXPECT_EQ(RandomLevel(h, 0, 0.0, 10.0), 10.0 * 0.8147236919030547);  // continuous
}

}  // namespace
}  // namespace qel
