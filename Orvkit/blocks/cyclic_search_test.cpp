#include "blocks/cyclic_search.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/runtime_random.h"

namespace orv {
namespace {

IntRows FreshLags(const CyclicSearch& s) {
  IntRows lags(s.Sizes().Count());
  for (int i = 0; i < s.Sizes().Count(); ++i)
    CountLagConcurrences(s.v(), s.Sizes().periods[i], s.Sizes().elementCounts[i],
                         s.InitialBlocks()[i], &lags[i]);
  return lags;
}

double FreshDeviation(const CyclicSearch& s) {
  return ConcurrenceDeviation(s.v(), s.Target(), FreshLags(s));
}

TEST(CyclicSearch, MovesKeepTheLagCountsCurrentAndUndoRestores) {
  CyclicSearch s;
  ASSERT_EQ(s.Start(12, 6, 11), CyclicSearch::StartResult::kStarted);
  EXPECT_EQ(s.Target(), 5);
  Srand(4);
  s.RandomStart();
  for (int t = 0; t < 200; ++t) {
    IntRows before = s.InitialBlocks();
    double old = s.Deviation(), now = 0.0;
    ASSERT_TRUE(s.Move(t % 3 == 0, &now));
    EXPECT_EQ(now, FreshDeviation(s));
    if (t % 2) {
      s.Undo();
      EXPECT_EQ(s.InitialBlocks(), before);
      EXPECT_EQ(s.Deviation(), old);
    }
  }
}

// The lag counts a move updates in place equal a full recount, for full and
// partial sets, blocks larger than v (repeated residues) and even periods.
TEST(CyclicSearch, MoveUpdatesEqualFullRecounts) {
  struct Size {
    int v, k, r;
  };
  for (Size z : {Size{12, 6, 11}, Size{3, 4, 4}, Size{6, 3, 2}, Size{4, 2, 3}, Size{8, 4, 7},
                 Size{30, 5, 4}, Size{16, 8, 9}, Size{5, 7, 7}}) {
    SCOPED_TRACE(std::to_string(z.v) + "," + std::to_string(z.k) + "," + std::to_string(z.r));
    CyclicSearch s;
    ASSERT_EQ(s.Start(z.v, z.k, z.r), CyclicSearch::StartResult::kStarted);
    ASSERT_GT(s.MoveCount(), 0);
    Srand(17);
    s.RandomStart();
    EXPECT_EQ(s.Deviation(), FreshDeviation(s));
    for (int t = 0; t < 300; ++t) {
      double now = 0.0;
      ASSERT_TRUE(s.Move(t % 4 == 0, &now));
      if (t % 3 == 1) s.Undo();
      ASSERT_EQ(s.LagCounts(), FreshLags(s)) << t;
      ASSERT_EQ(s.Deviation(), FreshDeviation(s)) << t;
      if (t % 50 == 0) {
        EXPECT_EQ(s.Efficiency(), CyclicEfficiencyFactor(z.v, z.k, z.r, FreshLags(s),
                                                         BuildCosineTable(z.v, z.k, z.r)));
      }
    }
  }
}

TEST(CyclicSearch, RefusesSizesWithoutACyclicDesign) {
  CyclicSearch s;
  EXPECT_EQ(s.Start(7, 3, 2), CyclicSearch::StartResult::kNoDesign);
  ASSERT_EQ(s.Start(3, 3, 3), CyclicSearch::StartResult::kStarted);
  Srand(1);
  s.RandomStart();
  EXPECT_EQ(s.MoveCount(), 0);
  double d = 0.0;
  EXPECT_FALSE(s.Move(false, &d));
  EXPECT_NEAR(s.Efficiency(), 1.0, 1e-12);
}

}  // namespace
}  // namespace orv
