#include "frame/numeric/row_column_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <tuple>

#include "frame/numeric/contiguity_test_support.h"
#include "frame/numeric/count_services.h"
#include "platform/runtime_random.h"

namespace {

using orv::OwnedCube;

// Each replicate a random order of the v = k s treatments, k rows by s columns.
OwnedCube<int> RandomRowColumnDesign(int k, int s, int r) {
  OwnedCube<int> design(r, k, s);
  std::vector<int> treatments(k * s);
  for (int i = 0; i < r; ++i) {
    std::iota(treatments.begin(), treatments.end(), 0);
    orv::RandomPermutation(k * s, treatments.data());
    for (int a = 0; a < k; ++a)
      for (int d = 0; d < s; ++d) design[i][a][d] = treatments[a * s + d];
  }
  return design;
}

TEST(LongRowGroups, TakeTheHthReplicateOfEveryStack) {
  using Groups = std::vector<std::vector<int>>;
  EXPECT_EQ(orv::LongRowGroups({3, 2}), (Groups{{0, 3}, {1, 4}, {2}}));
  EXPECT_EQ(orv::LongRowGroupSizes({3, 2}), (std::vector<int>{2, 2, 1}));
  EXPECT_EQ(orv::BuildReplicateOrder({3, 2}), (std::vector<int>{0, 3, 1, 4, 2}));
  // One stack: every replicate a long row group of its own.
  EXPECT_EQ(orv::LongRowGroups({3}), (Groups{{0}, {1}, {2}}));
  EXPECT_EQ(orv::BuildReplicateOrder({4}), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(orv::LongRowGroupSizes({1, 3, 2}), (std::vector<int>{3, 2, 1}));
}

// Replicate 4 of stacks (3, 2) has place p = 1 in stack 1 and q = 1 in long
// row group 1: its plot (0, 0) opens strip row p k of the column strip and
// q s of the row strip.
TEST(RowColumnGroupLayout, PlacesReplicatesInTheirStacksAndLongRows) {
  const int k = 2, s = 3, r = 5;
  orv::Srand(3);
  OwnedCube<int> design = RandomRowColumnDesign(k, s, r);
  orv::RowColumnGroupLayout layout;
  ASSERT_TRUE(orv::BuildRowColumnGroupLayout(k, s, r, design.planes(), 1, 1, {3, 2}, {}, &layout));
  EXPECT_EQ(layout.columns.longGroup[4][0][0], 1);
  EXPECT_EQ(layout.columns.joinedRow[4][0][0], 1 * k);
  EXPECT_EQ(layout.rows.longGroup[4][0][0], 1);
  EXPECT_EQ(layout.rows.joinedRow[4][0][0], 1 * s);
  EXPECT_EQ(layout.rows.longSizes, (std::vector<int>{2, 2, 1}));
}

// Every plot's three-part index in each direction follows the strip
// formulas, every strip row within a group's plots is used once, the strips
// hold the design's treatments, and the criteria counted from the strips
// equal direct counts, never below their bounds.
TEST(RowColumnGroupLayout, StripsFollowTheirFormulasAndCountsMatch) {
  struct Case {
    int k, s, ncc, ncr;
    std::vector<int> stacks;
  };
  orv::Srand(11);
  for (const Case& c : {Case{2, 3, 1, 1, {3}}, Case{3, 4, 2, 2, {3, 2}}, Case{4, 3, 2, 3, {1, 2, 2}},
                        Case{3, 5, 3, 1, {2, 2}}}) {
    SCOPED_TRACE("k " + std::to_string(c.k) + " s " + std::to_string(c.s));
    const int k = c.k, s = c.s, v = k * s;
    const int r = std::accumulate(c.stacks.begin(), c.stacks.end(), 0);
    OwnedCube<int> design = RandomRowColumnDesign(k, s, r);
    orv::RowColumnGroupLayout layout;
    ASSERT_TRUE(orv::BuildRowColumnGroupLayout(k, s, r, design.planes(), c.ncc, c.ncr, c.stacks, {},
                                               &layout));
    const std::vector<std::vector<int>> longRows = orv::LongRowGroups(c.stacks);
    std::map<std::tuple<int, int, int>, int> columnCounts, rowCounts;
    std::map<std::tuple<int, int, int>, int> columnUses, rowUses;
    int first = 0;
    for (int g = 0; g < static_cast<int>(c.stacks.size()); ++g) {
      const int m = c.stacks[g];
      for (int p = 0; p < m; ++p) {
        const int i = first + p;
        int h = 0, q = 0;
        for (h = 0; h < static_cast<int>(longRows.size()); ++h) {
          auto at = std::find(longRows[h].begin(), longRows[h].end(), i);
          if (at != longRows[h].end()) {
            q = static_cast<int>(at - longRows[h].begin());
            break;
          }
        }
        const int n = static_cast<int>(longRows[h].size());
        for (int a = 0; a < k; ++a)
          for (int d = 0; d < s; ++d) {
            const int t = design[i][a][d];
            const int Pc = (m * (d % c.ncc) + p) * k + a, Pr = (n * (a % c.ncr) + q) * s + d;
            ASSERT_EQ(layout.columns.longGroup[i][a][d], g);
            ASSERT_EQ(layout.columns.joinedRow[i][a][d], Pc);
            ASSERT_EQ(layout.columns.contiguousGroup[i][a][d], d / c.ncc);
            ASSERT_EQ(layout.rows.longGroup[i][a][d], h);
            ASSERT_EQ(layout.rows.joinedRow[i][a][d], Pr);
            ASSERT_EQ(layout.rows.contiguousGroup[i][a][d], a / c.ncr);
            EXPECT_EQ(layout.columns.joined[g][Pc][d / c.ncc], t);
            EXPECT_EQ(layout.rows.joined[h][Pr][a / c.ncr], t);
            EXPECT_EQ(++columnUses[std::make_tuple(g, Pc, d / c.ncc)], 1);
            EXPECT_EQ(++rowUses[std::make_tuple(h, Pr, a / c.ncr)], 1);
            ++columnCounts[{g, d / c.ncc, t}];
            ++rowCounts[{h, a / c.ncr, t}];
          }
      }
      first += m;
    }
    double columnSquares = 0.0, rowSquares = 0.0;
    for (const auto& [key, n] : columnCounts) columnSquares += n * n;
    for (const auto& [key, n] : rowCounts) rowSquares += n * n;
    OwnedCube<int> counts;
    const double C = orv::ContiguityCriterion(v, layout.columns, &counts);
    const double R = orv::ContiguityCriterion(v, layout.rows, &counts);
    EXPECT_EQ(C, columnSquares);
    EXPECT_EQ(R, rowSquares);
    EXPECT_GE(C, orv::ColumnContiguityBound(v, k, s, c.ncc, c.stacks));
    EXPECT_GE(R, orv::RowContiguityBound(v, k, s, c.ncr, orv::LongRowGroupSizes(c.stacks)));
  }
}

// After any run of exchanges the strips and the nested layout equal those
// built afresh from the exchanged design.
TEST(RowColumnGroupLayout, ExchangesKeepTheStripsOfTheCurrentDesign) {
  const int k = 3, s = 4, r = 5;
  const std::vector<int> stacks = {3, 2}, nested = {5, 7};
  orv::Srand(17);
  OwnedCube<int> design = RandomRowColumnDesign(k, s, r);
  orv::RowColumnGroupLayout layout, rebuilt;
  ASSERT_TRUE(orv::BuildRowColumnGroupLayout(k, s, r, design.planes(), 2, 2, stacks, nested, &layout));
  for (int step = 0; step < 200; ++step) {
    const int i = orv::Rand() % r, a1 = orv::Rand() % k, d1 = orv::Rand() % s;
    const int a2 = orv::Rand() % k, d2 = orv::Rand() % s;
    const int t1 = design[i][a1][d1], t2 = design[i][a2][d2];
    orv::ExchangeRowColumnGroupPlots(layout, i, a1, d1, t1, a2, d2, t2);
    design[i][a1][d1] = t2;
    design[i][a2][d2] = t1;
  }
  ASSERT_TRUE(orv::BuildRowColumnGroupLayout(k, s, r, design.planes(), 2, 2, stacks, nested, &rebuilt));
  for (auto [mine, fresh] : {std::pair{&layout.columns, &rebuilt.columns}, std::pair{&layout.rows, &rebuilt.rows}}) {
    for (int L = 0; L < static_cast<int>(mine->longSizes.size()); ++L)
      for (int row = 0; row < mine->joined.rowCount(); ++row)
        for (int g = 0; g < mine->ngroups; ++g) EXPECT_EQ(mine->joined[L][row][g], fresh->joined[L][row][g]);
  }
  for (int i = 0; i < r; ++i)
    for (int a = 0; a < k; ++a)
      for (int d = 0; d < s; ++d)
        EXPECT_EQ(layout.columns.nestedCodes[i][a][d], orv::NestedGroupOf(design[i][a][d], nested));
}

// Both bounds are the least sums of squared counts found by brute force:
// every treatment once per replicate of a long group, each line group
// holding its fixed number of plots.
TEST(ContiguityBounds, EqualTheExhaustiveLeastSquares) {
  struct Case {
    int k, s, nc;
    std::vector<int> stacks;
  };
  // The worked values: every long column of 6 plots holds each of the 6
  // treatments once (18); column groups of 2, 2 and 1 with counts at most 1 (20).
  EXPECT_EQ(orv::ColumnContiguityBound(6, 2, 3, 1, {3}), 18.0);
  EXPECT_EQ(orv::ColumnContiguityBound(10, 2, 5, 2, {2}), 20.0);
  for (const Case& c : {Case{2, 3, 1, {3}}, Case{2, 5, 2, {2}}, Case{3, 4, 2, {3}}, Case{3, 4, 3, {2, 1}},
                        Case{2, 4, 3, {1, 3}}, Case{4, 3, 2, {2, 2}}, Case{3, 3, 2, {3, 2}}}) {
    const int v = c.k * c.s;
    SCOPED_TRACE("v " + std::to_string(v) + " nc " + std::to_string(c.nc));
    const std::vector<int> longRows = orv::LongRowGroupSizes(c.stacks);
    EXPECT_EQ(orv::ColumnContiguityBound(v, c.k, c.s, c.nc, c.stacks),
              orv::designtest::LeastContiguitySquares(v, c.k, c.s, c.nc, c.stacks));
    EXPECT_EQ(orv::RowContiguityBound(v, c.k, c.s, c.nc, longRows),
              orv::designtest::LeastContiguitySquares(v, c.s, c.k, c.nc, longRows));
  }
}

TEST(RowColumnGroupLayout, RefusesUnusableGroups) {
  OwnedCube<int> design = RandomRowColumnDesign(2, 3, 3);
  orv::RowColumnGroupLayout layout;
  EXPECT_FALSE(orv::BuildRowColumnGroupLayout(2, 3, 3, design.planes(), 1, 1, {2, 2}, {}, &layout));
  EXPECT_FALSE(orv::BuildRowColumnGroupLayout(2, 3, 3, design.planes(), 1, 0, {3}, {}, &layout));
  EXPECT_FALSE(orv::BuildRowColumnGroupLayout(2, 3, 3, design.planes(), 0, 1, {3}, {}, &layout));
}

}  // namespace
