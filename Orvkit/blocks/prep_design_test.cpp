#include "blocks/prep_design.h"

#include <gtest/gtest.h>

#include "frame/numeric/block_design_test_support.h"

namespace orv {
namespace {

TEST(PrepSizes, DerivedSizesAndForms) {
  struct Case {
    int v, L, UL;
    double u;
    int br;
    int r, q, b, k, g1, g0, c;
    bool inexact, dual;
  };
  const Case cases[] = {
      // 2L = k = 4 and k r = 12 = 3 x 2L: exact, primal.
      {20, 2, 30, 3.0, 2, 3, 6, 5, 4, 2, 0, 3, false, false},
      // k r = 15 is not a multiple of 2L = 6: inexact, so dual.
      {9, 3, 15, 2.5, 2, 5, 5, 3, 3, 1, 0, 3, true, true},
      // 2L = 4 < k = 6 and k r = 18 not a multiple of 4: inexact, dual.
      {24, 2, 36, 4.5, 3, 3, 9, 4, 6, 3, 0, 5, true, true},
      // 2L = k = 4, k r = 8 = 2 x 2L, one group absent per location: exact.
      {24, 2, 24, 2.0, 1, 2, 4, 6, 4, 2, 1, 2, false, false},
  };
  for (const Case& c : cases) {
    PrepSizes s;
    ASSERT_TRUE(PrepSizesOf(c.v, c.L, c.UL, c.u, c.br, &s)) << c.v;
    EXPECT_EQ(s.r, c.r);
    EXPECT_EQ(s.q, c.q);
    EXPECT_EQ(s.b, c.b);
    EXPECT_EQ(s.k, c.k);
    EXPECT_EQ(s.g1, c.g1);
    EXPECT_EQ(s.g0, c.g0);
    EXPECT_EQ(s.c, c.c);
    EXPECT_EQ(s.inexact, c.inexact) << c.v;
    EXPECT_EQ(s.dual, c.dual) << c.v;
    EXPECT_EQ(s.Proposals(), 2LL * c.L * c.v);
  }
  PrepSizes s;
  EXPECT_FALSE(PrepSizesOf(20, 2, 30, 0.0, 2, &s));   // no block size
  EXPECT_FALSE(PrepSizesOf(21, 2, 30, 3.0, 2, &s));   // b = 5 does not divide 21
  EXPECT_FALSE(PrepSizesOf(20, 2, 30, 3.0, 4, &s));   // g1 = 6 - 8 < 0
}

TEST(PrepEfficiencyBound, KnownValues) {
  struct Case {
    int v, L, UL;
    double u;
    int br;
    double bound;
  };
  // Values of the closed form; no design found by a hill-climb beat them.
  const Case cases[] = {
      {20, 2, 30, 3.0, 2, 0.636783},  // exact primal; a search reaches 0.616160
      {9, 3, 15, 2.5, 2, 0.694394},   // inexact dual
      {16, 4, 20, 2.5, 1, 0.637133},
      {20, 4, 35, 3.5, 3, 0.758483},
      {24, 2, 36, 4.5, 3, 0.776986},
      {28, 4, 35, 2.5, 1, 0.607870},
      {30, 3, 50, 2.5, 2, 0.605349},
  };
  for (const Case& c : cases) {
    PrepSizes s;
    ASSERT_TRUE(PrepSizesOf(c.v, c.L, c.UL, c.u, c.br, &s)) << c.v;
    EXPECT_NEAR(PrepEfficiencyBound(s), c.bound, 5e-7) << c.v << " " << c.L << " " << c.UL;
  }
}

TEST(PrepSizes, AllocationsThatCanNeverBalance) {
  struct Case {
    int v, L, UL;
    double u;
    int br;
    bool impossible;
  };
  const Case cases[] = {
      {24, 2, 36, 3.0, 3, true},   // r = 3 odd, g1 = 0
      {12, 2, 18, 3.0, 3, true},   // r = 3 odd, g1 = 0
      {18, 2, 27, 4.5, 4, true},   // r = 3 odd, L g1 = 2 < k = 6
      {30, 2, 45, 4.5, 4, true},   // r = 3 odd, L g1 = 2 < k = 10
      {20, 2, 30, 3.0, 2, false},  // r = 3 odd, L g1 = 4 = k
      {9, 3, 15, 2.5, 2, false},   // r = 5 odd, L g1 = 3 = k
      {24, 2, 24, 2.0, 1, false},  // r = 2 even
  };
  for (const Case& c : cases) {
    PrepSizes s;
    ASSERT_TRUE(PrepSizesOf(c.v, c.L, c.UL, c.u, c.br, &s)) << c.v;
    EXPECT_EQ(PrepAllocationImpossible(s), c.impossible) << c.v << " " << c.UL;
  }
}

TEST(ExpandGeneratingArray, DevelopsPrimalAndDualLayouts) {
  // Primal v=20, L=2, UL=30, u=3: 4 groups of 5 over 4 half-locations.
  PrepSizes s;
  ASSERT_TRUE(PrepSizesOf(20, 2, 30, 3.0, 2, &s));
  const IntRows primal = {{0, 1, -1, 2}, {3, -1, 4, 0}, {-1, 2, 1, 1}, {4, 0, 3, -1}};
  IntRows layout;
  ExpandGeneratingArray(s, primal, &layout);
  ASSERT_EQ(layout.size(), 3u);
  ASSERT_EQ(layout[0].size(), 20u);
  // Half-location 0, block 2: groups 0, 1, 3 with shifts 0, 3, 4.
  EXPECT_EQ(layout[0][2], 0 * 5 + (0 + 2) % 5);
  EXPECT_EQ(layout[1][2], 1 * 5 + (3 + 2) % 5);
  EXPECT_EQ(layout[2][2], 3 * 5 + (4 + 2) % 5);
  // Half-location 1, block 4: groups 0, 2, 3 with shifts 1, 2, 0.
  EXPECT_EQ(layout[0][9], 0 * 5 + (1 + 4) % 5);
  EXPECT_EQ(layout[1][9], 2 * 5 + (2 + 4) % 5);
  EXPECT_EQ(layout[2][9], 3 * 5 + (0 + 4) % 5);

  // Dual v=9, L=3, UL=15, u=2.5: member (t - s) mod b; half-location 1 has
  // two groups, so its blocks leave position 2 empty.
  ASSERT_TRUE(PrepSizesOf(9, 3, 15, 2.5, 2, &s));
  const IntRows dual = {{0, 1, 2}, {-1, 1, 0}, {0, 0, 0}, {1, -1, 2}, {2, 2, 1}, {0, 1, -1}};
  ExpandGeneratingArray(s, dual, &layout);
  ASSERT_EQ(layout.size(), 3u);
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(layout[0][3 + t], 1 * 3 + (t - 1 + 3) % 3);
    EXPECT_EQ(layout[1][3 + t], 2 * 3 + t);
    EXPECT_EQ(layout[2][3 + t], -1);
  }
  // Every treatment appears r = 5 times.
  for (int reps : designtest::Replications(9, layout)) EXPECT_EQ(reps, 5);
}

}  // namespace
}  // namespace orv
