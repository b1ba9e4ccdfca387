/*
 * Runs the JG search on designs small enough to check by hand or by trying each change. A test
 * configures a tarnix, then either calls SearchJG and reads bestDesign, or passes a matrix to
 * CoordinateExchangeJG. The exchange writes into the matrix it is given, so a test that needs the
 * start must take GridOf before the call. Determinants from the test helpers serve as a second
 * computation beside DValue.
 */
#include "tarnix.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace qel {
namespace {

using testing::Grid;
using testing::GridOf;

// Request A: 8 runs in 4 blocks of 2, a whole-plot and a sub-plot factor.
void SetUpRequestA(tarnix& t) { testing::Configure(t, {1, 1}, {2, 1}, 8, {2, 2}); }

double IndependentDValue(const Grid& d, int blockSize, double s2e, double s2b) {
  return testing::Det(testing::Information(d, blockSize, s2e, s2b));
}

TEST(SearchJG, RequestAWithoutStartsIsTheFirstRandomDesign) {
  tarnix t;
  SetUpRequestA(t);
  t.SearchJG(0);
  // Zero starts skip the loop in SearchJG, so this grid pins the draw order: whole-plot values
  // block by block first, then sub-plot cells row by row.
  const Grid expected = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, 1}, {1, -1}, {1, -1}, {1, 1}};
  EXPECT_EQ(GridOf(t.bestDesign), expected);
  // With both variances 1, V^-1 in a block of two is I - J/3. The whole-plot column gives 2 - 4/3
  // = 2/3 per block, 8/3 in all; a balanced sub-plot pair gives 2, 8 in all; the cross terms
  // cancel, so det = 8/3 * 8.
  EXPECT_NEAR(t.DValue(t.bestDesign), 64.0 / 3, 1e-12);
}

TEST(SearchJG, RequestAReachesItsOptimumFromEveryStartCount) {
  for (int starts : {1, 3}) {
    tarnix t;
    SetUpRequestA(t);
    t.SearchJG(starts);
    const Grid d = GridOf(t.bestDesign);
    EXPECT_NEAR(t.DValue(t.bestDesign), 64.0 / 3, 1e-12);
    EXPECT_NEAR(IndependentDValue(d, 2, 1.0, 1.0), 64.0 / 3, 1e-12);
    for (int b = 0; b < 4; ++b) {
      EXPECT_EQ(d[2 * b][0], d[2 * b + 1][0]) << "whole-plot factor varies in block " << b;
      EXPECT_EQ(d[2 * b][1] + d[2 * b + 1][1], 0.0) << "sub-plot pair unbalanced in block " << b;
    }
  }
}

TEST(SearchJG, ExchangeReachesALocalOptimumAndNeverLosesToItsStart) {
  // 16 runs in 4 blocks of 4: one whole-plot factor, a 3-level and a 2-level sub-plot factor.
  tarnix t;
  testing::Configure(t, {1, 2}, {4, 1}, 16, {2, 3, 2}, {}, 2.0);
  for (int start = 0; start < 3; ++start) {
    Matrix d = t.RandomDesignJG();
    const double before = IndependentDValue(GridOf(d), 4, 1.0, 2.0);
    t.CoordinateExchangeJG(d);
    const Grid g = GridOf(d);
    const double after = IndependentDValue(g, 4, 1.0, 2.0);
    EXPECT_GE(after, before - 1e-9);
    EXPECT_NEAR(after, t.DValue(d), 1e-9 * after);
    // No whole-block change of factor 0 and no single sub-plot cell change gains.
    for (int b = 0; b < 4; ++b)
      for (double level : {-1.0, 1.0}) {
        // The whole-plot factor must stay constant within a block, so its candidate changes all
        // four rows together.
        Grid c = g;
        for (int r = 4 * b; r < 4 * b + 4; ++r) c[r][0] = level;
        EXPECT_LE(IndependentDValue(c, 4, 1.0, 2.0), after * (1 + 1e-12));
      }
    for (int r = 0; r < 16; ++r)
      for (int j = 1; j < 3; ++j)
        for (int k = 0; k < t.levels[j]; ++k) {
          Grid c = g;
          c[r][j] = 2.0 * k / (t.levels[j] - 1) - 1.0;
          // One candidate is the cell's present level, which ties with after; hence LE with a
          // small relative slack.
          EXPECT_LE(IndependentDValue(c, 4, 1.0, 2.0), after * (1 + 1e-12));
        }
  }
}

TEST(SearchJG, ExchangeKeepsTheLevelGridOfTheStart) {
  // min 0 and max 10: the exchange must not mix coded -1/0/1 into the columns.
  tarnix t;
  SetUpRequestA(t);
  t.levels = {3, 3};
  t.min = 0.0;
  t.max = 10.0;
  t.SearchJG(2);
  const std::set<double> grid = {0.0, 5.0, 10.0};
  for (const auto& row : GridOf(t.bestDesign))
    for (double v : row) EXPECT_TRUE(grid.count(v)) << v;
  EXPECT_GT(t.DValue(t.bestDesign), 0.0);
}

TEST(SearchJG, ContinuousFactorsKeepTheirRandomValues) {
  tarnix t;
  SetUpRequestA(t);
  t.levels = {2, 0};
  Matrix d = t.RandomDesignJG();
  const Grid start = GridOf(d);
  t.CoordinateExchangeJG(d);
  const Grid after = GridOf(d);
  for (int r = 0; r < 8; ++r) {
    // A level count of 0 gives the exchange no candidates for this column, while factor 0 may
    // still change.
    EXPECT_EQ(after[r][1], start[r][1]);
    EXPECT_GE(after[r][1], -1.0);
    EXPECT_LT(after[r][1], 1.0);
  }
}

TEST(SearchJG, WithoutBlocksTheExchangeReturnsTheStart) {
  tarnix t;
  testing::Configure(t, {1}, {1}, 4, {2});
  EXPECT_EQ(t.blockCount, 0);
  Matrix d = MakeMatrix(4, 1, 0.5);
  const Matrix same = t.CoordinateExchangeJG(d);
  // Matrix copies share storage, and an equal Id shows that the start itself came back.
  EXPECT_EQ(same.Id(), d.Id());
  EXPECT_EQ(d(3, 0), 0.5);
}

TEST(SearchJG, ASingularStartIsImproved) {
  // One block of two runs: when the random sub-plot values are equal, the
  // sub-plot column is a multiple of the whole-plot column and D'WD is singular.
  tarnix t;
  testing::Configure(t, {1, 1}, {2, 1}, 2, {2, 2});
  int singularStarts = 0;
  for (int i = 0; i < 8; ++i) {
    Matrix d = t.RandomDesignJG();
    if (std::fabs(t.DValue(d)) > 1e-12) continue;
    ++singularStarts;
    t.CoordinateExchangeJG(d);
    EXPECT_GT(t.DValue(d), 1e-6);
  }
  // Guards against a vacuous pass, since the loop skips starts that are already non-singular.
  EXPECT_GT(singularStarts, 0);
}

TEST(SearchJG, NotANumberIsTheWorstValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(IsLarger(2.0, 1.0));
  EXPECT_FALSE(IsLarger(1.0, 1.0));  // ties keep the earlier choice
  EXPECT_TRUE(IsLarger(-5.0, nan));
  EXPECT_FALSE(IsLarger(nan, -5.0));
  EXPECT_FALSE(IsLarger(nan, nan));
  EXPECT_EQ(WorstIfNotFinite(nan), std::numeric_limits<double>::infinity());
  // Negative infinity also maps to positive infinity, because the TG search minimises and would
  // otherwise prefer it.
  EXPECT_EQ(WorstIfNotFinite(-std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
  EXPECT_EQ(WorstIfNotFinite(0.25), 0.25);
}

}  // namespace
}  // namespace qel
