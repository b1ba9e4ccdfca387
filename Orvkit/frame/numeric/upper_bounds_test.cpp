#include "frame/numeric/upper_bounds.h"

#include <gtest/gtest.h>

#include <cmath>

#include "frame/numeric/linear_programme.h"

namespace orv {
namespace {

constexpr double kTol = 5e-7;
constexpr int kMaxEffects = 50;

struct Case {
  int v, k, r;
  double expected;
};

// Balanced incomplete block designs attain v (k - 1) / (k (v - 1)).
TEST(UpperBounds, NonResolvableBlockBoundEqualsBalancedDesigns) {
  const Case cases[] = {{7, 3, 3, 0.777778},  {13, 4, 4, 0.8125},
                        {11, 5, 5, 0.88},     {16, 6, 6, 0.888889},
                        {21, 5, 5, 0.84},     {15, 3, 7, 0.714286},
                        {10, 4, 6, 0.833333}, {6, 4, 2, 0.882353}};
  for (const Case& t : cases) {
    EXPECT_NEAR(NonResolvableBlockBound(t.v, t.k, t.r), t.expected, kTol)
        << t.v << "," << t.k << "," << t.r;
  }
  EXPECT_NEAR(ProperBlockBound(7, 3, 3), 7.0 * 2 / (6.0 * 3), 1e-12);
  EXPECT_EQ(ProperBlockBound(5, 10, 3), 1.0);  // k a multiple of n
}

// Affine resolvable designs and square and triple lattices.
TEST(UpperBounds, ResolvableBlockBoundEqualsKnownDesigns) {
  const Case cases[] = {
      {9, 3, 4, 0.75},       {15, 3, 7, 0.714286}, {25, 5, 6, 0.833333},
      {16, 4, 5, 0.8},       {16, 4, 2, 0.714286}, {25, 5, 2, 0.75},
      {100, 10, 2, 0.846154}, {25, 5, 3, 0.8},     {100, 10, 3, 0.88}};
  for (const Case& t : cases) {
    EXPECT_NEAR(ResolvableBlockBound(t.v, t.k, t.r), t.expected, kTol)
        << t.v << "," << t.k << "," << t.r;
    EXPECT_NEAR(EfficiencyUpperBound(t.v, t.k, t.v / t.k, t.r, 1, 0, 0, 1, 1, 1, 0),
                t.expected, kTol);
  }
}

TEST(UpperBounds, LatinizedBoundsMatchExhaustiveOptima) {
  // Exhaustive optima of latinized designs: (9,3,2) 0.5, (12,3,2) 0.594595,
  // (8,2,2) 0.333333; with r = 3 the bound stays above the best designs.
  EXPECT_NEAR(LatinizedBlockBound(9, 3, 2, 1), 0.5, kTol);
  EXPECT_NEAR(LatinizedBlockBound(12, 3, 2, 1), 0.594595, kTol);
  EXPECT_NEAR(LatinizedBlockBound(8, 2, 2, 1), 0.333333, kTol);
  EXPECT_NEAR(LatinizedBlockBound(9, 3, 3, 1), 0.64, kTol);
  EXPECT_GE(LatinizedBlockBound(9, 3, 3, 1), 0.615385);
  // The dispatcher refines the resolvable bound only for column groups.
  EXPECT_NEAR(EfficiencyUpperBound(9, 3, 3, 2, 1, 1, 0, 1, 1, 1, 0), 0.5, kTol);
  EXPECT_NEAR(EfficiencyUpperBound(9, 3, 3, 2, 1, 0, 0, 1, 1, 1, 0), 0.666667, kTol);
  EXPECT_NEAR(EfficiencyUpperBound(9, 3, 3, 2, 1, 1, 1, 1, 1, 1, 0), 0.666667, kTol);
  const double rb = ResolvableBlockBound(8, 2, 3);
  EXPECT_NEAR(std::fmin(rb, LatinizedBlockBound(8, 2, 3, 1)), 0.491228, kTol);
  EXPECT_GE(std::fmin(rb, LatinizedBlockBound(8, 2, 3, 1)), 0.482759);
  // Two blocks per replicate, two replicates: every latinized design is
  // disconnected.
  EXPECT_EQ(LatinizedTwoReplicateBound(8, 4, 2, 1), 0.0);
}

// The named request: its defaults ask for a non-resolvable block design, and
// each named field reaches the dispatcher as the positional argument does.
TEST(UpperBounds, NamedRequestMatchesPositionalForm) {
  BoundRequest plain;
  plain.v = 7;
  plain.k = 3;
  plain.c = 7;
  plain.r = 3;
  EXPECT_EQ(EfficiencyUpperBound(plain), NonResolvableBlockBound(7, 3, 3));

  BoundRequest latinized;  // resolvable, column groups: the refined 0.5
  latinized.v = 9;
  latinized.k = 3;
  latinized.c = 3;
  latinized.r = 2;
  latinized.resolvable = true;
  latinized.latinA = true;
  latinized.gflag = 1;
  EXPECT_EQ(EfficiencyUpperBound(latinized), EfficiencyUpperBound(9, 3, 3, 2, 1, 1, 0, 1, 1, 1, 0));
  EXPECT_NEAR(EfficiencyUpperBound(latinized), 0.5, kTol);
  latinized.latinB = true;
  EXPECT_EQ(EfficiencyUpperBound(latinized), EfficiencyUpperBound(9, 3, 3, 2, 1, 1, 1, 1, 1, 1, 0));

  BoundRequest rowColumn;
  rowColumn.v = 10;
  rowColumn.k = 4;
  rowColumn.c = 5;
  rowColumn.r = 2;
  rowColumn.block = false;
  EXPECT_EQ(EfficiencyUpperBound(rowColumn), EfficiencyUpperBound(10, 4, 5, 2, 0, 0, 0, 0, 1, 0, 0));
  rowColumn.byParts = true;
  EXPECT_EQ(EfficiencyUpperBound(rowColumn), EfficiencyUpperBound(10, 4, 5, 2, 0, 0, 0, 0, 1, 0, 1));
  EXPECT_NEAR(EfficiencyUpperBound(rowColumn),
              1.0 / (1.0 / NonResolvableBlockBound(10, 5, 2) + 1.0 / NonResolvableBlockBound(10, 4, 2) - 1.0),
              1e-15);
}

struct RowColumnCase {
  int v, k, c, r, resolvable;
  double expected;
};

TEST(UpperBounds, RowColumnBoundEqualsKnownDesigns) {
  const RowColumnCase cases[] = {
      {7, 3, 7, 3, 0, 0.777778},   // Youden squares
      {13, 4, 13, 4, 0, 0.8125},
      {11, 5, 11, 5, 0, 0.88},
      {4, 4, 4, 4, 0, 1.0},        // Latin square
      {9, 3, 3, 2, 1, 0.5},        // lattice squares
      {9, 3, 3, 4, 1, 0.5},
      {16, 4, 4, 2, 1, 0.555556},
      // cross-checks of the formulas
      {6, 3, 4, 2, 0, 0.697674},
      {10, 4, 5, 2, 0, 0.693196},
      {9, 3, 3, 3, 1, 0.468361},
      {16, 4, 4, 3, 1, 0.581395},
      {20, 4, 5, 2, 1, 0.549662},
      {20, 4, 5, 15, 1, 0.631579},
  };
  for (const RowColumnCase& t : cases) {
    const double bound =
        EfficiencyUpperBound(t.v, t.k, t.c, t.r, t.resolvable, 0, 0, 0, 1, 1, 0);
    EXPECT_NEAR(bound, t.expected, kTol)
        << t.v << "," << t.k << "," << t.c << "," << t.r;
  }
}

TEST(UpperBounds, RowColumnProgramme) {
  struct LpCase {
    int v, k, c, r;
    double z;
  };
  const LpCase cases[] = {{4, 4, 4, 4, 12288},  {7, 3, 7, 3, 10752},
                          {6, 3, 4, 2, 1392},   {10, 4, 5, 2, 4540},
                          {9, 3, 3, 2, 648},    {16, 4, 4, 3, 6144},
                          {20, 4, 5, 2, 5560}};
  for (const LpCase& t : cases) {
    const RowColumnProgrammeResult lp = SolveRowColumnProgramme(t.v, t.k, t.c, t.r);
    ASSERT_TRUE(lp.feasible);
    EXPECT_NEAR(lp.z, t.z, 1e-6 * t.z);
  }
  EXPECT_FALSE(SolveRowColumnProgramme(3, 2, 6, 4).feasible);
  int finished = 0, phase = 0;
  double value = 1.0;
  SolveBoundedSimplex(3, 2, 6, 4, &finished, &phase, &value);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(phase, 2);
  SolveBoundedSimplex(9, 3, 3, 2, &finished, &phase, &value);
  EXPECT_EQ(phase, 1);
  EXPECT_NEAR(value, -648.0, 1e-9);

  EXPECT_NEAR(RowColumnLPBound(6, 3, 4, 2), 0.697811, kTol);
  EXPECT_NEAR(RowColumnLPBound(10, 4, 5, 2), 0.702204, kTol);
  EXPECT_NEAR(RowColumnLPBound(20, 4, 5, 2), 0.574006, kTol);
  EXPECT_EQ(RowColumnLPBound(4, 4, 4, 4), 1.0);
}

// Values of the formulas themselves (no design attains them): a guard
// against transcription slips.
TEST(UpperBounds, FormulaCrossChecks) {
  const Case resolvable[] = {{20, 4, 2, 0.676960}, {30, 5, 2, 0.728033},
                             {30, 5, 3, 0.785553}, {24, 4, 3, 0.731610},
                             {50, 5, 2, 0.683944}};
  for (const Case& t : resolvable) {
    EXPECT_NEAR(ResolvableBlockBound(t.v, t.k, t.r), t.expected, kTol) << t.v << "," << t.k;
  }
  const Case nonResolvable[] = {{8, 3, 3, 0.746667}, {15, 4, 4, 0.795455},
                                {10, 3, 3, 0.710059}, {4, 6, 3, 0.96}};
  for (const Case& t : nonResolvable) {
    EXPECT_NEAR(NonResolvableBlockBound(t.v, t.k, t.r), t.expected, kTol) << t.v << "," << t.k;
  }
}

TEST(UpperBounds, ProgrammeWithFourteenReplicates) {
  // r = 14 is the largest r whose row-column bound uses the programme.
  const RowColumnProgrammeResult lp = SolveRowColumnProgramme(15, 3, 5, 14);
  ASSERT_TRUE(lp.feasible);
  EXPECT_GT(lp.z, 0.0);
  const double bound = RowColumnUpperBound(15, 3, 5, 14, 1, 1, 1, 0, 0);
  EXPECT_TRUE(std::isfinite(bound));
  EXPECT_GT(bound, 0.0);
  EXPECT_LE(bound, (15 - 3 - 5 + 1) / 14.0);
}

TEST(UpperBounds, UnequalBlockBound) {
  // v = 10, k = 4: three blocks of sizes 4, 3, 3.
  EXPECT_NEAR(UnequalBlockUpperBound(10, 4, 2), 0.687075, kTol);
  EXPECT_NEAR(UnequalBlockUpperBound(10, 4, 3), 0.746595, kTol);
  EXPECT_NEAR(UnequalBlockUpperBound(23, 5, 2), 0.727040, kTol);
  EXPECT_NEAR(UnequalBlockUpperBound(23, 5, 3), 0.781608, kTol);
  double out = 0.0;
  UnequalBlockUpperBound(10, 4, 2, &out);
  EXPECT_NEAR(out, 0.687075, kTol);
}

TEST(UpperBounds, InteractionBounds) {
  double bounds[50] = {};
  double out = 0.0;
  // Levels (2, 3) in blocks of 3, two replicates.
  int levels23[] = {2, 3};
  bounds[0] = 0.888889;
  bounds[1] = 1.0;
  InteractionUpperBounds(1, 6, 3, 2, 2, 2, levels23, 0.0, bounds, 50, &out);
  EXPECT_EQ(out, 1.0);
  EXPECT_NEAR(bounds[2], 0.592593, kTol);
  // Levels (3, 3) in blocks of 3: AB and AB^2 confounded in turn give 0.5.
  int levels33[] = {3, 3};
  bounds[0] = bounds[1] = 1.0;
  InteractionUpperBounds(1, 9, 3, 3, 2, 2, levels33, 0.0, bounds, 50, &out);
  EXPECT_NEAR(bounds[2], 0.5, kTol);
  // One factor: nothing written.
  bounds[1] = -1.0;
  out = 0.0;
  InteractionUpperBounds(1, 9, 3, 3, 2, 1, levels33, 0.0, bounds, 50, &out);
  EXPECT_EQ(bounds[1], -1.0);
  EXPECT_EQ(out, 1.0);
  // The table is never written past its capacity.
  int levels4[] = {2, 2, 2, 2};
  double small[5] = {1.0, 1.0, 1.0, 1.0, -1.0};
  InteractionUpperBounds(1, 16, 4, 4, 2, 4, levels4, 0.0, small, 5, &out);
  EXPECT_NE(small[4], -1.0);
  // Row-column, levels (2, 2, 4) on 4 x 4: l_i l_j = rows = columns.
  int levels224[] = {2, 2, 4};
  double rc[50] = {1.0, 1.0, 1.0};
  InteractionUpperBounds(0, 16, 4, 4, 4, 3, levels224, 0.0, rc, 50, &out);
  for (int e = 3; e < 6; ++e) EXPECT_TRUE(std::isfinite(rc[e])) << e;
}

TEST(UpperBounds, RowColumnInteractionBoundsCrossCheck) {
  // Levels (3, 4) on 3 x 4 arrays, two replicates.
  double bounds[50] = {0.9375, 0.888889};
  int levels[] = {3, 4};
  double out = 0.0;
  InteractionUpperBounds(0, 12, 3, 4, 2, 2, levels, 0.0, bounds, 50, &out);
  EXPECT_NEAR(bounds[2], 0.365668, 2e-6);
}

// Every bound is finite and in [0, 1] over a sweep of valid sizes, and the
// structural inequalities between the bounds hold.
TEST(UpperBounds, SweepOfValidSizesStaysFiniteAndOrdered) {
  for (int v = 4; v <= 40; ++v) {
    for (int k = 2; k < v; ++k) {
      for (int r = 2; r <= 8; ++r) {
        if (v * r % k != 0) continue;
        const double nrb = NonResolvableBlockBound(v, k, r);
        ASSERT_TRUE(std::isfinite(nrb)) << v << "," << k << "," << r;
        ASSERT_GE(nrb, 0.0);
        ASSERT_LE(nrb, 1.0 + 1e-12);
        ASSERT_LE(nrb, v * (k - 1.0) / (k * (v - 1.0)) + 1e-9);
        if (v % k == 0 && v / k >= 2) {
          const double rb = ResolvableBlockBound(v, k, r);
          ASSERT_TRUE(std::isfinite(rb)) << v << "," << k << "," << r;
          ASSERT_LE(rb, nrb + 1e-12);
          const int s = v / k;
          const double b2 = (v - 1.0) * (r - 1) / (r * (s - 1.0) + (v - 1.0) * (r - 1));
          ASSERT_LE(rb, b2 + 1e-12);
          if (s >= 2 && v / k - 1 >= 1) {
            const double lat = EfficiencyUpperBound(v, k, s, r, 1, 1, 0, 1, 1, 1, 0);
            ASSERT_TRUE(std::isfinite(lat)) << v << "," << k << "," << r;
            ASSERT_GE(lat, 0.0);
            ASSERT_LE(lat, rb + 1e-12);
          }
        }
        if (v % k != 0 && (v / k + 1) * (k - 1) < v) {
          const double ub = UnequalBlockUpperBound(v, k, r);
          ASSERT_TRUE(std::isfinite(ub)) << v << "," << k << "," << r;
          ASSERT_LE(ub, 1.0 + 1e-12);
        }
      }
    }
  }
}

TEST(UpperBounds, InteractionSweepStaysFinite) {
  for (int block = 0; block <= 1; ++block) {
    for (int l1 = 2; l1 <= 3; ++l1) {
      for (int l2 = 2; l2 <= 4; ++l2) {
        for (int l3 = 1; l3 <= 3; ++l3) {
          const int v = l1 * l2 * l3;
          const int F = l3 == 1 ? 2 : 3;
          const int levels[] = {l1, l2, l3};
          for (int k = 2; k <= 4; ++k) {
            for (int r = 2; r <= 3; ++r) {
              const int c = block ? v * r / k : v / k;
              if (c < 2) continue;
              double bounds[kMaxEffects];
              for (int f = 0; f < F; ++f) {
                bounds[f] = EfficiencyUpperBound(levels[f], k, c, v * r / levels[f], 0, 0, 0,
                                                 block, 1, 1, 1);
              }
              double out = 0.0;
              InteractionUpperBounds(block, v, k, c, r, F, levels, 0.0, bounds, kMaxEffects, &out);
              for (int e = F; e < F + F * (F - 1) / 2; ++e) {
                ASSERT_TRUE(std::isfinite(bounds[e])) << block << " " << v << " " << k << " " << e;
                ASSERT_LE(bounds[e], 1.0);
              }
            }
          }
        }
      }
    }
  }
}

TEST(UpperBounds, RowColumnSweepStaysFiniteAndBelowTrace) {
  for (int v = 2; v <= 16; ++v) {
    for (int k = 2; k <= v; ++k) {
      for (int c = 2; c <= v; ++c) {
        for (int r = 2; r <= 5; ++r) {
          const double nr = EfficiencyUpperBound(v, k, c, r, 0, 0, 0, 0, 1, 1, 0);
          ASSERT_TRUE(std::isfinite(nr)) << v << "," << k << "," << c << "," << r;
          ASSERT_LE(nr, 1.0 + 1e-12);
          const double byParts = EfficiencyUpperBound(v, k, c, r, 0, 0, 0, 0, 1, 1, 1);
          ASSERT_TRUE(std::isfinite(byParts));
          if (k * c == v) {
            const double rs = EfficiencyUpperBound(v, k, c, r, 1, 0, 0, 0, 1, 1, 0);
            ASSERT_TRUE(std::isfinite(rs)) << v << "," << k << "," << c << "," << r;
            ASSERT_LE(rs, (v - k - c + 1.0) / (v - 1) + 1e-12);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace orv
