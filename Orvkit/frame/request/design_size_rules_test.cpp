#include "frame/request/design_size_rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orv {
namespace {

TEST(DesignSizeRules, FeasibleUnitsPerBlockWorkedExamples) {
  // v = 10, L = 2, U = 15: the only divisor 5 gives s = 1.5, not above 2.
  EXPECT_TRUE(FeasibleUnitsPerBlock(10, 2, 15, 3).empty());
  EXPECT_EQ(std::vector<double>({3.0}), FeasibleUnitsPerBlock(12, 2, 18, 3));
  EXPECT_EQ(std::vector<double>({5.0, 2.5}), FeasibleUnitsPerBlock(18, 3, 30, 5));
  // Fewer than 8 treatments have no divisor in range.
  EXPECT_TRUE(FeasibleUnitsPerBlock(6, 2, 9, 3).empty());
}

TEST(DesignSizeRules, FeasibleValuesAreHalfUnitsOfDivisors) {
  for (int v = 3; v <= 120; ++v) {
    for (int L = 2; L <= 5; ++L) {
      for (int U = v + 1; U < 2 * v; ++U) {
        if (U * L % v != 0) continue;
        for (double s : FeasibleUnitsPerBlock(v, L, U, U * L / v)) {
          EXPECT_GT(s, 2.0);
          EXPECT_EQ(s * 2, std::floor(s * 2)) << v << " " << L << " " << U;
          // s = U / (2 d) for a divisor d of v.
          const double d = U / (2.0 * s);
          EXPECT_EQ(d, std::floor(d));
          EXPECT_EQ(0, v % static_cast<int>(d));
        }
      }
    }
  }
}

TEST(DesignSizeRules, ReplicatedBlockSizeRange) {
  int lo = -1, hi = -1;
  ASSERT_TRUE(ReplicatedBlockSizeRange(12, 2, 18, 3, 3.0, &lo, &hi));
  EXPECT_EQ(2, lo);
  EXPECT_EQ(3, hi);
  ASSERT_TRUE(ReplicatedBlockSizeRange(18, 3, 30, 5, 2.5, &lo, &hi));
  EXPECT_EQ(2, lo);
  EXPECT_EQ(2, hi);
  // s = 5 on 30 units of 18 treatments: j = 10, w = 6, so c >= 4.
  ASSERT_TRUE(ReplicatedBlockSizeRange(18, 3, 30, 5, 5.0, &lo, &hi));
  EXPECT_EQ(4, lo);
  EXPECT_EQ(5, hi);
  // A block larger than the location has no candidate.
  EXPECT_FALSE(ReplicatedBlockSizeRange(12, 2, 4, 3, 3.0, &lo, &hi));
}

TEST(DesignSizeRules, CyclicReplicationFeasible) {
  EXPECT_EQ(0, CyclicReplicationFeasible(7, 3, 2));
  EXPECT_EQ(1, CyclicReplicationFeasible(6, 3, 1));
  EXPECT_EQ(1, CyclicReplicationFeasible(7, 3, 3));
  EXPECT_EQ(1, CyclicReplicationFeasible(7, 3, 6));
  EXPECT_EQ(1, CyclicReplicationFeasible(8, 4, 2));  // d = 2: 2 mod 2 = 0
  EXPECT_EQ(0, CyclicReplicationFeasible(9, 4, 2));
}

TEST(DesignSizeRules, BlockDesignNeverConnected) {
  struct Case {
    int v, k, b;
    bool never;
  };
  const Case cases[] = {
      {6, 3, 2, true},    // one replicate: two disjoint blocks
      {100, 5, 20, true}, // one replicate of 100 treatments
      {7, 3, 3, false},   // 3 x 2 = 6 = v - 1: a tree of blocks can link all 7
      {7, 2, 5, true},    // 5 pairs link at most 6 of 7 treatments
      {7, 3, 7, false},   // the Fano plane
      {4000, 2, 3999, false},
      {4000, 2, 3998, true},
      {2000000000, 2, 2000000000, false},  // no int overflow
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlockDesignNeverConnected(c.v, c.k, c.b), c.never) << c.v << "," << c.k << "," << c.b;
  }
}

TEST(DesignSizeRules, CompareDoubles) {
  EXPECT_EQ(-1, CompareDoubles(1.0, 2.0));
  EXPECT_EQ(0, CompareDoubles(2.5, 2.5));
  EXPECT_EQ(1, CompareDoubles(3.0, 2.5));
}

}  // namespace
}  // namespace orv
