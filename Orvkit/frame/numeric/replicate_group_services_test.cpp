#include "frame/numeric/replicate_group_services.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <numeric>

#include "frame/numeric/contiguity_test_support.h"
#include "frame/numeric/count_services.h"
#include "platform/runtime_random.h"

namespace {

using orv::OwnedCube;

// Each replicate a random order of the P codes, laid out k x b.
OwnedCube<int> RandomDesign(int k, int b, int r) {
  OwnedCube<int> design(r, k, b);
  std::vector<int> codes(k * b);
  for (int i = 0; i < r; ++i) {
    std::iota(codes.begin(), codes.end(), 0);
    orv::RandomPermutation(k * b, codes.data());
    for (int p = 0; p < k; ++p)
      for (int j = 0; j < b; ++j) design[i][p][j] = codes[j * k + p];
  }
  return design;
}

TEST(ContiguityMinimum, EqualsTheExhaustiveLeastSquares) {
  struct Case {
    int P, k, b, c;
    std::vector<int> longSizes;
  };
  const Case cases[] = {
      {15, 3, 5, 2, {3}},     // the worked example: 6 x 5 + 9 x 3 = 57
      {12, 3, 4, 2, {2}},     // one per group: 24
      {12, 3, 4, 2, {3}},     // 2 + 1 per code: 60
      {12, 4, 3, 2, {2, 1}},  // a partial last group, two long groups
      {10, 2, 5, 2, {3}},
      {9, 3, 3, 2, {2, 2}},
      {8, 2, 4, 3, {4}},
      {6, 2, 3, 1, {3}},      // single blocks
      {6, 3, 2, 5, {2}},      // one group holding the replicate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("P " + std::to_string(c.P) + " b " + std::to_string(c.b) + " c " + std::to_string(c.c));
    EXPECT_EQ(orv::ContiguityMinimum(c.P, c.k, c.b, c.c, c.longSizes),
              orv::designtest::LeastContiguitySquares(c.P, c.k, c.b, c.c, c.longSizes));
    // Without fillers the minimum from a layout's counts is the same.
    OwnedCube<int> design = RandomDesign(c.k, c.b, std::accumulate(c.longSizes.begin(), c.longSizes.end(), 0));
    orv::ReplicateGroupLayout layout;
    ASSERT_TRUE(orv::BuildReplicateGroupLayout(c.k, c.b, design.planeCount(), design.planes(), c.c,
                                               c.longSizes, {}, &layout));
    OwnedCube<int> counts;
    orv::ContiguityCriterion(c.P, layout, &counts);
    EXPECT_EQ(orv::FixedFillerContiguityMinimum(c.P, counts), orv::ContiguityMinimum(c.P, c.k, c.b, c.c, c.longSizes));
  }
  EXPECT_EQ(orv::ContiguityMinimum(15, 3, 5, 2, {3}), 57.0);
}

// Blocks of two sizes: v treatments in b blocks of k plots a replicate, the
// fillers v, v + 1, ... fixed at the last plot of blocks (i + j) mod b of
// replicate i, the real treatments in a random order around them.
OwnedCube<int> UnequalDesign(int v, int k, int b, int r) {
  OwnedCube<int> design(r, k, b, -1);
  const int nshort = k * b - v;
  std::vector<int> codes(v);
  for (int i = 0; i < r; ++i) {
    for (int j = 0; j < nshort; ++j) design[i][k - 1][(i + j) % b] = v + j;
    std::iota(codes.begin(), codes.end(), 0);
    orv::RandomPermutation(v, codes.data());
    int next = 0;
    for (int j = 0; j < b; ++j)
      for (int p = 0; p < k; ++p)
        if (design[i][p][j] < 0) design[i][p][j] = codes[next++];
  }
  return design;
}

// The fillers never move, so the least criterion takes them where they stand
// and spreads the real treatments over the real plots of each group: the
// exhaustive least squares over those capacities. 14 treatments in 4 blocks
// of 4 and 3 in groups of 2 blocks: one long group of 4 replicates spreads
// the two fillers evenly (twice in each group, the closed form's 128); long
// groups of 2 crowd filler 14 into one group twice in both (13 and 15 real
// plots), 72 against the closed form's 64, which no design reaches.
TEST(FixedFillerContiguityMinimum, TakesTheFillersWhereTheyStand) {
  struct Case {
    int v, k, b, c;
    std::vector<int> longSizes;
    double expected;  // 0: not worked out by hand
  };
  const Case cases[] = {
      {14, 4, 4, 2, {4}, 128.0},
      {14, 4, 4, 2, {2, 2}, 72.0},
      {10, 4, 3, 2, {1, 1}, 0.0},
      {10, 4, 3, 1, {2, 1}, 0.0},
      {7, 3, 3, 2, {3, 2}, 0.0},
  };
  orv::Srand(7);
  for (const Case& c : cases) {
    SCOPED_TRACE("v " + std::to_string(c.v) + " long groups " + std::to_string(c.longSizes.size()));
    const int P = c.k * c.b;
    OwnedCube<int> design = UnequalDesign(c.v, c.k, c.b, std::accumulate(c.longSizes.begin(), c.longSizes.end(), 0));
    orv::ReplicateGroupLayout layout;
    ASSERT_TRUE(orv::BuildReplicateGroupLayout(c.k, c.b, design.planeCount(), design.planes(), c.c,
                                               c.longSizes, {}, &layout));
    OwnedCube<int> counts;
    orv::ContiguityCriterion(P, layout, &counts);
    double least = 0.0;
    for (int L = 0; L < counts.planeCount(); ++L) {
      std::vector<int> real;
      for (int g = 0; g < counts.rowCount(); ++g) {
        int plots = 0;
        for (int t = 0; t < P; ++t) {
          if (t < c.v) {
            plots += counts[L][g][t];
          } else {
            least += counts[L][g][t] * counts[L][g][t];
          }
        }
        real.push_back(plots);
      }
      least += orv::designtest::LeastSquares(c.v, c.longSizes[L], real);
    }
    const double minimum = orv::FixedFillerContiguityMinimum(c.v, counts);
    EXPECT_EQ(minimum, least);
    if (c.expected > 0.0) {
      EXPECT_EQ(minimum, c.expected);
    }
    EXPECT_GE(minimum, orv::ContiguityMinimum(P, c.k, c.b, c.c, c.longSizes));
  }
  EXPECT_EQ(orv::ContiguityMinimum(16, 4, 4, 2, {2, 2}), 64.0);
}

TEST(LongGroupSizes, EachHoldsOneToRReplicatesAndAllTogetherR) {
  struct Case {
    int r;
    std::vector<int> sizes;
    bool usable;
  };
  const Case cases[] = {
      {2, {1, 1}, true}, {3, {3}, true}, {4, {2, 1, 1}, true},
      {2, {3, -1}, false},  // sums to r, but neither is a group size
      {2, {0, 2}, false},   // an empty group
      {2, {3}, false},      // more than r
      {3, {1, 1}, false},   // a replicate left out
      {2, {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(orv::CheckLongGroupSizes(c.r, c.sizes).empty(), c.usable);
}

// Every plot lands on its own row of its joined column, the rows used are
// exactly the first size x m x k of each group, and the joined code is the
// plot's code; the criterion counted from the layout matches a direct count
// and is never below the minimum.
TEST(ReplicateGroupLayout, JoinsEveryPlotOnceAndCountsMatch) {
  struct Case {
    int k, b, r, c;
    std::vector<int> longSizes;
  };
  orv::Srand(5);
  for (const Case& q : {Case{2, 5, 3, 2, {2, 1}}, Case{3, 4, 2, 2, {2}}, Case{3, 4, 4, 3, {1, 3}},
                        Case{4, 3, 2, 1, {1, 1}}}) {
    SCOPED_TRACE("k " + std::to_string(q.k) + " b " + std::to_string(q.b));
    OwnedCube<int> design = RandomDesign(q.k, q.b, q.r);
    orv::ReplicateGroupLayout layout;
    ASSERT_TRUE(orv::BuildReplicateGroupLayout(q.k, q.b, q.r, design.planes(), q.c, q.longSizes, {},
                                               &layout));
    const int NL = static_cast<int>(q.longSizes.size());
    OwnedCube<int> uses(NL, layout.joined.rowCount(), layout.ngroups);
    std::map<std::tuple<int, int, int>, int> direct;  // (L, g, code) -> count
    int first = 0;
    for (int L = 0; L < NL; ++L) {
      for (int i = first; i < first + q.longSizes[L]; ++i)
        for (int p = 0; p < q.k; ++p)
          for (int j = 0; j < q.b; ++j) {
            ASSERT_EQ(layout.longGroup[i][p][j], L);
            ASSERT_EQ(layout.contiguousGroup[i][p][j], j / q.c);
            const int row = layout.joinedRow[i][p][j];
            ++uses[L][row][j / q.c];
            EXPECT_EQ(layout.joined[L][row][j / q.c], design[i][p][j]);
            ++direct[{L, j / q.c, design[i][p][j]}];
          }
      first += q.longSizes[L];
      for (int g = 0; g < layout.ngroups; ++g)
        for (int row = 0; row < layout.joined.rowCount(); ++row)
          EXPECT_EQ(uses[L][row][g], row < layout.groupSizes[g] * q.longSizes[L] * q.k ? 1 : 0);
    }
    double squares = 0.0;
    for (const auto& [key, n] : direct) squares += n * n;
    OwnedCube<int> counts;
    const double criterion = orv::ContiguityCriterion(q.k * q.b, layout, &counts);
    EXPECT_EQ(criterion, squares);
    EXPECT_GE(criterion, orv::ContiguityMinimum(q.k * q.b, q.k, q.b, q.c, q.longSizes));
  }
}

// Over-large long groups build nothing (no index leaves its table).
TEST(ReplicateGroupLayout, RefusesUnusableLongGroups) {
  OwnedCube<int> design = RandomDesign(2, 3, 2);
  orv::ReplicateGroupLayout layout;
  EXPECT_FALSE(orv::BuildReplicateGroupLayout(2, 3, 2, design.planes(), 2, {3, -1}, {}, &layout));
  EXPECT_FALSE(orv::BuildReplicateGroupLayout(2, 3, 2, design.planes(), 0, {2}, {}, &layout));
}

// Codes beyond the nested groups (fillers) carry the sentinel group, which
// the count services skip.
TEST(NestedGroups, FillersBelongToNoGroupAndAreNotCounted) {
  const std::vector<int> sizes = {2, 3};
  EXPECT_EQ(orv::NestedGroupOf(0, sizes), 0);
  EXPECT_EQ(orv::NestedGroupOf(1, sizes), 0);
  EXPECT_EQ(orv::NestedGroupOf(4, sizes), 1);
  EXPECT_EQ(orv::NestedGroupOf(5, sizes), orv::FillerNestedGroup(sizes));
  // One replicate, 2 x 2: codes 0, 4 | 3, filler 5.
  OwnedCube<int> design(1, 2, 2);
  design[0][0][0] = 0; design[0][1][0] = 4;
  design[0][0][1] = 3; design[0][1][1] = 5;
  orv::ReplicateGroupLayout layout;
  ASSERT_TRUE(orv::BuildReplicateGroupLayout(2, 2, 1, design.planes(), 1, {1}, sizes, &layout));
  EXPECT_EQ(layout.nestedCodes[0][1][1], 2);
  OwnedCube<int> counts(1, 2, 2);
  // Block 0: groups 0 and 1 once each; block 1: group 1 once, the filler not at all.
  EXPECT_EQ(orv::ColumnCountSquares(2, 2, 2, 1, layout.nestedCodes.planes(), counts.planes()), 3.0);
}

}  // namespace
