#include "rowcol/resolvable_rowcol_design.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "frame/records/design_results.h"
#include "platform/runtime_random.h"

namespace {

using Plot = std::pair<int, int>;  // (row, column)
using Pair = std::pair<Plot, Plot>;

Pair PairOf(const orv::PlotExchange& m) { return {{m.line1, m.place1}, {m.line2, m.place2}}; }

// The walk over k = 3 rows and s = 2 columns: the first steps of a descent
// start after (0,0)-(2,0), and one pass over a replicate visits the twelve
// listed pairs, never (1,0)-(0,1), (2,0)-(0,1) or (2,0)-(1,1).
TEST(RowColumnWalk, VisitsTheListedPairsOfEachReplicate) {
  orv::PlotExchange m = orv::RowColumnWalkStart();
  orv::StepRowColumnWalk(false, 3, 2, 2, &m);
  EXPECT_EQ(PairOf(m), (Pair{{1, 0}, {2, 0}}));
  EXPECT_EQ(m.rep, 0);

  const std::vector<Pair> pass = {
      {{0, 0}, {1, 0}}, {{0, 0}, {2, 0}}, {{1, 0}, {2, 0}}, {{0, 0}, {0, 1}},
      {{0, 0}, {1, 1}}, {{0, 0}, {2, 1}}, {{1, 0}, {1, 1}}, {{1, 0}, {2, 1}},
      {{2, 0}, {2, 1}}, {{0, 1}, {1, 1}}, {{0, 1}, {2, 1}}, {{1, 1}, {2, 1}}};
  // The pass of replicate 1 follows the rest of replicate 0's.
  while (!(m.rep == 1)) orv::StepRowColumnWalk(false, 3, 2, 2, &m);
  for (const Pair& expected : pass) {
    EXPECT_EQ(m.rep, 1);
    EXPECT_EQ(PairOf(m), expected);
    orv::StepRowColumnWalk(false, 3, 2, 2, &m);
  }
  // After the last replicate the walk starts again.
  EXPECT_EQ(m.rep, 0);
  EXPECT_EQ(PairOf(m), pass[0]);
}

// Within one column the walk runs the row pairs of each column in turn; for
// k = 2 its start rows (0 and 2) are never read: the first pair is in
// column 1 after the step from the start.
TEST(RowColumnWalk, WithinColumnStaysInItsColumn) {
  orv::PlotExchange m = orv::RowColumnWalkStart();
  orv::StepRowColumnWalk(true, 3, 2, 2, &m);
  EXPECT_EQ(PairOf(m), (Pair{{1, 0}, {2, 0}}));
  std::set<std::tuple<int, int, int, int>> seen;
  for (int step = 0; step < 2 * 2 * 3; ++step) {
    orv::StepRowColumnWalk(true, 3, 2, 2, &m);
    EXPECT_EQ(m.place1, m.place2);
    EXPECT_LT(m.line1, m.line2);
    seen.insert({m.rep, m.place1, m.line1, m.line2});
  }
  EXPECT_EQ(seen.size(), 12u);  // 2 replicates x 2 columns x 3 row pairs

  m = orv::RowColumnWalkStart();
  orv::StepRowColumnWalk(true, 2, 3, 1, &m);
  EXPECT_EQ(PairOf(m), (Pair{{0, 1}, {1, 1}}));
}

// Random pairs are two different plots of one replicate, in one column when
// asked; the draws are rep, line1, place1, (place2), then line2 until they differ.
TEST(RowColumnPairs, RandomPairsAreTwoPlotsOfOneReplicate) {
  orv::Srand(9);
  for (bool within : {false, true}) {
    for (int n = 0; n < 500; ++n) {
      orv::PlotExchange m;
      orv::DrawRowColumnPair(within, 3, 4, 5, &m);
      EXPECT_TRUE(m.rep >= 0 && m.rep < 5);
      EXPECT_FALSE(m.line1 == m.line2 && m.place1 == m.place2);
      if (within) {
        EXPECT_EQ(m.place1, m.place2);
      }
    }
  }
  orv::Srand(21);
  const int i = orv::Rand() % 5, row1 = orv::Rand() % 3, col1 = orv::Rand() % 4;
  orv::Srand(21);
  orv::PlotExchange m;
  orv::DrawRowColumnPair(false, 3, 4, 5, &m);
  EXPECT_EQ(std::make_tuple(m.rep, m.line1, m.place1), std::make_tuple(i, row1, col1));
}

TEST(ResolvableRowColumnSizes, CountsAndTableSize) {
  EXPECT_EQ(orv::ReplicateInterchangeCount(12, 3), 198);
  // v = 4000 with 135 replicates: beyond 32 bits.
  EXPECT_EQ(orv::ReplicateInterchangeCount(4000, 135), int64_t{135} * 3999 * 2000);
  EXPECT_EQ(ReplicateConcurrenceTableSize(4), 5);
  EXPECT_EQ(ReplicateConcurrenceTableSize(199), 200);
  EXPECT_EQ(ReplicateConcurrenceTableSize(1000), 200);
}

}  // namespace
