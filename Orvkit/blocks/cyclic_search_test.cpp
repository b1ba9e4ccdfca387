#include "blocks/cyclic_search.h"

#include <gtest/gtest.h>

#include "platform/runtime_random.h"

namespace orv {
namespace {

double FreshDeviation(const CyclicSearch& s) {
  IntRows lags(s.Sizes().Count());
  for (int i = 0; i < s.Sizes().Count(); ++i)
    CountLagConcurrences(s.v(), s.Sizes().periods[i], s.Sizes().elementCounts[i],
                         s.InitialBlocks()[i], &lags[i]);
  return ConcurrenceDeviation(s.v(), s.Target(), lags);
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
