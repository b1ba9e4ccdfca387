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

// The efficiency factor of a balanced incomplete block design.
double Balanced(int v, int k) { return v * (k - 1.0) / (k * (v - 1.0)); }

// The row-column bound from its two block components.
double FromComponents(double a, double b) { return 1.0 / (1.0 / a + 1.0 / b - 1.0); }

// Balanced incomplete block designs attain v (k - 1) / (k (v - 1)).
TEST(UpperBounds, NonResolvableBlockBoundEqualsBalancedDesigns) {
  const Case cases[] = {{7, 3, 3, Balanced(7, 3)},   {13, 4, 4, Balanced(13, 4)},
                        {11, 5, 5, Balanced(11, 5)}, {16, 6, 6, Balanced(16, 6)},
                        {21, 5, 5, Balanced(21, 5)}, {15, 3, 7, Balanced(15, 3)},
                        {10, 4, 6, Balanced(10, 4)},
                        // No design is balanced (b = 3): the dual's bound, 3
                        // treatments in 6 blocks of 2 (3/4), gives
                        // (v - 1) / ((b - 1) / (3/4) + v - b) = 5 / (8/3 + 3).
                        {6, 4, 2, 15.0 / 17}};
  for (const Case& t : cases) {
    EXPECT_NEAR(NonResolvableBlockBound(t.v, t.k, t.r), t.expected, 1e-12)
        << t.v << "," << t.k << "," << t.r;
  }
  EXPECT_NEAR(ProperBlockBound(7, 3, 3), 7.0 * 2 / (6.0 * 3), 1e-12);
  EXPECT_EQ(ProperBlockBound(5, 10, 3), 1.0);  // k a multiple of n
}

// Square and triple lattices: (v - 1)(r - 1) / ((v - 1)(r - 1) + r (s - 1)),
// s = v / k blocks a replicate.
double Lattice(int v, int k, int r) {
  const double s = v / k;
  return (v - 1.0) * (r - 1) / ((v - 1.0) * (r - 1) + r * (s - 1));
}

// Affine resolvable designs (balanced) and square and triple lattices.
TEST(UpperBounds, ResolvableBlockBoundEqualsKnownDesigns) {
  const Case cases[] = {
      {9, 3, 4, Balanced(9, 3)},        {15, 3, 7, Balanced(15, 3)},
      {25, 5, 6, Balanced(25, 5)},      {16, 4, 5, Balanced(16, 4)},
      {16, 4, 2, Lattice(16, 4, 2)},    {25, 5, 2, Lattice(25, 5, 2)},
      {100, 10, 2, Lattice(100, 10, 2)}, {25, 5, 3, Lattice(25, 5, 3)},
      {100, 10, 3, Lattice(100, 10, 3)}};
  for (const Case& t : cases) {
    EXPECT_NEAR(ResolvableBlockBound(t.v, t.k, t.r), t.expected, 1e-12)
        << t.v << "," << t.k << "," << t.r;
    EXPECT_NEAR(EfficiencyUpperBound(t.v, t.k, t.v / t.k, t.r, 1, 0, 0, 1, 1, 1, 0),
                t.expected, 1e-12);
  }
}

TEST(UpperBounds, LatinizedBoundsMatchExhaustiveOptima) {
  // Exhaustive optima of latinized designs: (9,3,2) 1/2, (12,3,2) 22/37,
  // (8,2,2) 1/3; with r = 3 the bound stays above the best designs, 8/13 for
  // (9,3,3) and 14/29 for (8,2,3).
  EXPECT_NEAR(LatinizedBlockBound(9, 3, 2, 1), 0.5, 1e-12);
  EXPECT_NEAR(LatinizedBlockBound(12, 3, 2, 1), 22.0 / 37, 1e-12);
  EXPECT_NEAR(LatinizedBlockBound(8, 2, 2, 1), 1.0 / 3, 1e-12);
  EXPECT_NEAR(LatinizedBlockBound(9, 3, 3, 1), 0.64, 1e-12);
  EXPECT_GE(LatinizedBlockBound(9, 3, 3, 1), 8.0 / 13);
  // The dispatcher refines the resolvable bound only for column groups;
  // otherwise the square lattice's 8 / (8 + 2 * 2) = 2/3 stands.
  EXPECT_NEAR(EfficiencyUpperBound(9, 3, 3, 2, 1, 1, 0, 1, 1, 1, 0), 0.5, 1e-12);
  EXPECT_NEAR(EfficiencyUpperBound(9, 3, 3, 2, 1, 0, 0, 1, 1, 1, 0), Lattice(9, 3, 2), 1e-12);
  EXPECT_NEAR(EfficiencyUpperBound(9, 3, 3, 2, 1, 1, 1, 1, 1, 1, 0), Lattice(9, 3, 2), 1e-12);
  // (8,2,3): the resolvable bound is the proper bound's second refinement
  // (E = 4/7, f = 3/7), 28/57, below the latinized 35/71.
  const double rb = ResolvableBlockBound(8, 2, 3);
  EXPECT_NEAR(std::fmin(rb, LatinizedBlockBound(8, 2, 3, 1)), 28.0 / 57, 1e-12);
  EXPECT_GE(std::fmin(rb, LatinizedBlockBound(8, 2, 3, 1)), 14.0 / 29);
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

// The programme's bound worked from its optimum z: E0 = (kvc - kv - cv + ck) /
// (ck (v - 1)), G = (S^2 v r^2 + z) / (k^2 c^2 r^2) + (v - 1) - 2vS/(ck) -
// (v - 1) E0^2 with S = c + k, h = G / ((v - 2)(v - 1)); the smaller of
// (1 - (v - 2) h / ((sqrt(h)(v - 3) + E0) E0)) E0 and E0 - (1 - E0) G /
// ((v - 1)(1 - E0) - G).
double LpBound(int v, int k, int c, int r, double z) {
  const double ck = static_cast<double>(c) * k, S = c + k, r2 = static_cast<double>(r) * r;
  const double E0 = (k * v * c - k * v - c * v + ck) / (ck * (v - 1));
  const double G = (S * S * v * r2 + z) / (k * k * c * c * r2) + (v - 1) - 2.0 * v * S / ck -
                   (v - 1) * E0 * E0;
  const double h = G / ((v - 2.0) * (v - 1));
  const double root = (1.0 - (v - 2) * h / ((std::sqrt(h) * (v - 3) + E0) * E0)) * E0;
  return std::fmin(root, E0 - (1.0 - E0) * G / ((v - 1) * (1.0 - E0) - G));
}

TEST(UpperBounds, RowColumnBoundEqualsKnownDesigns) {
  const RowColumnCase cases[] = {
      {7, 3, 7, 3, 0, Balanced(7, 3)},  // Youden squares
      {13, 4, 13, 4, 0, Balanced(13, 4)},
      {11, 5, 11, 5, 0, Balanced(11, 5)},
      {4, 4, 4, 4, 0, 1.0},  // Latin square
      {9, 3, 3, 2, 1, 0.5},  // lattice squares
      {9, 3, 3, 4, 1, 0.5},
      // Rows and columns both lattices: 1 / (2 * 7/5 - 1).
      {16, 4, 4, 2, 1, FromComponents(Lattice(16, 4, 2), Lattice(16, 4, 2))},
      // cross-checks of the formulas, each with the part that binds
      // From the block bounds 15/17 (columns, see above) and 10/13 (rows).
      {6, 3, 4, 2, 0, FromComponents(15.0 / 17, 10.0 / 13)},
      // From 108/127 and 15/19, the bounds of 10 treatments in 4 blocks of 5
      // and in 5 blocks of 4 (both through their duals).
      {10, 4, 5, 2, 0, FromComponents(108.0 / 127, 15.0 / 19)},
      // The programme's square-root term (z = 1620: E0 = 1/2, G = 2/9), below
      // the components' 4/7 and (v - k - c + 1)/(v - 1) = 1/2.
      {9, 3, 3, 3, 1, LpBound(9, 3, 3, 3, 1620)},
      // The programme's E1 (z = 6144: E0 = 3/5, G = 4/15) = 25/43.
      {16, 4, 4, 3, 1, 25.0 / 43},
      // Rows 285/421 and columns 38/51 (the resolvable bounds' B3 terms).
      {20, 4, 5, 2, 1, FromComponents(285.0 / 421, 38.0 / 51)},
      // r^2 >= 200 leaves the programme out: (v - k - c + 1)/(v - 1) = 12/19.
      {20, 4, 5, 15, 1, 12.0 / 19},
  };
  for (const RowColumnCase& t : cases) {
    const double bound =
        EfficiencyUpperBound(t.v, t.k, t.c, t.r, t.resolvable, 0, 0, 0, 1, 1, 0);
    EXPECT_NEAR(bound, t.expected, 1e-12)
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

  // From the programme's z, worked through the closed form (see LpBound):
  // (6,3,4,2) E0 = 7/10, G = 1/120, the square-root term binds; (10,4,5,2)
  // G = 121/720 and (20,4,5,2) G = 719/760, E1 binds: 1179/1679, 2641/4601.
  EXPECT_NEAR(RowColumnLPBound(6, 3, 4, 2), LpBound(6, 3, 4, 2, 1392), 1e-12);
  EXPECT_NEAR(RowColumnLPBound(10, 4, 5, 2), 1179.0 / 1679, 1e-12);
  EXPECT_NEAR(LpBound(10, 4, 5, 2, 4540), 1179.0 / 1679, 1e-12);
  EXPECT_NEAR(RowColumnLPBound(20, 4, 5, 2), 2641.0 / 4601, 1e-12);
  EXPECT_EQ(RowColumnLPBound(4, 4, 4, 4), 1.0);
}

// Values of the formulas themselves (no design attains them): a guard
// against transcription slips, each worked by hand in exact fractions.
TEST(UpperBounds, FormulaCrossChecks) {
  // B3 = (v - 1) / (v - 1 - (s - 1) r + (s - 1) r / M), M the smaller
  // within-replicate bound: (20,4,2) M = 15/32, (30,5,2) M = 12/25,
  // (30,5,3) M = 36/55, (24,4,3) M = 16/25. (50,5,2): B4 with u = 3078/3475,
  // the bound of 10 treatments in 10 blocks of 5:
  // 49 / (49 - 18 + 36 / u) = 8379/12251.
  const Case resolvable[] = {{20, 4, 2, 19.0 / (19 - 8 + 8 / (15.0 / 32))},
                             {30, 5, 2, 29.0 / (29 - 10 + 10 / (12.0 / 25))},
                             {30, 5, 3, 29.0 / (29 - 15 + 15 / (36.0 / 55))},
                             {24, 4, 3, 23.0 / (23 - 15 + 15 / (16.0 / 25))},
                             {50, 5, 2, 8379.0 / 12251}};
  for (const Case& t : resolvable) {
    EXPECT_NEAR(ResolvableBlockBound(t.v, t.k, t.r), t.expected, 1e-12) << t.v << "," << t.k;
  }
  // The proper bound's refinements of E = 1 - (1 - (a - 1) n / ((n - 1) a)) a^2/k^2:
  // (8,3,3) E = 16/21, E2 = 56/75; (15,4,4) E = 45/56, E2 = 35/44;
  // (10,3,3) E = 20/27, E1 = 120/169. (4,6,3): the dual, 2 treatments in 4
  // blocks of 3 (1 - 1/9 = 8/9), gives 3 / (1 / (8/9) + 2) = 24/25.
  const Case nonResolvable[] = {{8, 3, 3, 56.0 / 75}, {15, 4, 4, 35.0 / 44},
                                {10, 3, 3, 120.0 / 169}, {4, 6, 3, 24.0 / 25}};
  for (const Case& t : nonResolvable) {
    EXPECT_NEAR(NonResolvableBlockBound(t.v, t.k, t.r), t.expected, 1e-12) << t.v << "," << t.k;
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

// The unequal-block bound's square-root term, U2 = (v - 1) / (d / E + v - d - 1)
// with E = E0 - (d - 1) h / ((d - 2) sqrt(h) + E0), h = X / (d (d - 1)),
// E0 = (r - 1) / r and d = (b - 1) r.
double UnequalSquareRootBound(int v, int b, int r, double X) {
  const double E0 = (r - 1.0) / r, d = (b - 1.0) * r, h = X / (d * (d - 1));
  const double E = E0 - (d - 1) * h / ((d - 2) * std::sqrt(h) + E0);
  return (v - 1) / (d / E + (v - d - 1));
}

TEST(UpperBounds, UnequalBlockBound) {
  // v = 10, k = 4: three blocks of sizes 4, 3, 3, the formula's X = 1/72
  // (r = 2) and 1/54 (r = 3). v = 23, k = 5: five blocks, three of 5 and two
  // of 4, X = 17/400 and 17/300. The square-root term binds in each (below
  // U1 = 71/103, 71/95, 8613/11813 and 2871/3671).
  EXPECT_NEAR(UnequalBlockUpperBound(10, 4, 2), UnequalSquareRootBound(10, 3, 2, 1.0 / 72), 1e-12);
  EXPECT_NEAR(UnequalBlockUpperBound(10, 4, 3), UnequalSquareRootBound(10, 3, 3, 1.0 / 54), 1e-12);
  EXPECT_NEAR(UnequalBlockUpperBound(23, 5, 2), UnequalSquareRootBound(23, 5, 2, 17.0 / 400), 1e-12);
  EXPECT_NEAR(UnequalBlockUpperBound(23, 5, 3), UnequalSquareRootBound(23, 5, 3, 17.0 / 300), 1e-12);
  double out = 0.0;
  UnequalBlockUpperBound(10, 4, 2, &out);
  EXPECT_EQ(out, UnequalBlockUpperBound(10, 4, 2));
}

TEST(UpperBounds, InteractionBounds) {
  double bounds[50] = {};
  double out = 0.0;
  // Levels (2, 3) in blocks of 3, two replicates, main bounds 8/9 and 1: the
  // 6 treatments in blocks of 3 are bounded by 10/13, so
  // Dv = 5 / (10/13) - 1 / (8/9) - 2 = 27/8 and U = 1 * 2 / Dv = 16/27.
  int levels23[] = {2, 3};
  bounds[0] = 8.0 / 9;
  bounds[1] = 1.0;
  InteractionUpperBounds(1, 6, 3, 2, 2, 2, levels23, 0.0, bounds, 50, &out);
  EXPECT_EQ(out, 1.0);
  EXPECT_NEAR(bounds[2], 16.0 / 27, 1e-12);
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
  // Levels (3, 4) on 3 x 4 arrays, two replicates, main bounds 15/16 and
  // 8/9. The 12 treatments on 3 x 4 arrays are bounded by 132/263 (from the
  // block bounds 3/4 and 44/73), so Dv = 11 / (132/263) - 2 / (15/16) -
  // 3 / (8/9) = 1969/120 and U = 2 * 3 / Dv = 720/1969.
  double bounds[50] = {15.0 / 16, 8.0 / 9};
  int levels[] = {3, 4};
  double out = 0.0;
  InteractionUpperBounds(0, 12, 3, 4, 2, 2, levels, 0.0, bounds, 50, &out);
  EXPECT_NEAR(bounds[2], 720.0 / 1969, 1e-12);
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
