#include "frame/search/search_values.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(SearchValues, TableRowsOfTheSearches) {
  // Non-resolvable block search: min(N, 10000) steps, 0.0001 / 10.0 each on
  // its own, T0 = 10 x largest, p = 1e-7, L + 1 trials per chain.
  DescentOptions d = DescentOptionsFor(SearchKind::kNonResolvableBlock, 25000);
  EXPECT_EQ(d.steps, 10000);
  EXPECT_FALSE(d.restarted);
  EXPECT_EQ(d.fallbackRule, FallbackRule::kEachWhenUnset);
  DescentResult descent;
  descent.largest = 3.0;
  descent.smallest = 0.5;
  AnnealingOptions a = AnnealingOptionsFor(SearchKind::kNonResolvableBlock, descent, 100);
  EXPECT_EQ(a.T0, 30.0);
  EXPECT_EQ(a.dmin, 0.5);
  EXPECT_EQ(a.p, 1e-7);
  EXPECT_EQ(a.trials, 160);
  EXPECT_EQ(a.coldestTrials, 100);
  EXPECT_TRUE(a.extraTrial);

  // Cyclic: all N moves with restarts, fallbacks set together, T0 at least
  // 200, p = 1e-9, L trials per chain.
  d = DescentOptionsFor(SearchKind::kCyclic, 12);
  EXPECT_EQ(d.steps, 12);
  EXPECT_TRUE(d.restarted);
  EXPECT_EQ(d.fallbackRule, FallbackRule::kBothWhenSmallestUnset);
  EXPECT_EQ(d.fallbackSmallest, 0.01);
  a = AnnealingOptionsFor(SearchKind::kCyclic, descent, 12);
  EXPECT_EQ(a.T0, 200.0);
  EXPECT_EQ(a.p, 1e-9);
  EXPECT_FALSE(a.extraTrial);

  // Pre-searches: T0 is the largest gain itself; L and L6 capped.
  a = AnnealingOptionsFor(SearchKind::kPreSearch, descent, 5000000);
  EXPECT_EQ(a.T0, 3.0);
  EXPECT_EQ(a.trials, 100000);
  EXPECT_EQ(a.coldestTrials, 10000);

  // Alpha designs end their descent by passes; p = 1e-14.
  EXPECT_EQ(ValuesOf(SearchKind::kAlpha).length, DescentLength::kPasses);
  EXPECT_EQ(ValuesOf(SearchKind::kAlpha).p, 1e-14);
  EXPECT_EQ(ValuesOf(SearchKind::kSpatialBlock).fallbackRule, FallbackRule::kRaiseSmallest);
  EXPECT_EQ(ValuesOf(SearchKind::kPartiallyReplicated).fallbackLargest, 2.0);
}

}  // namespace
}  // namespace orv
