#include "frame/window/stage_factory.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using orv::SearchKind;
using orv::StageKind;

// Every row of the search values but the pre-search's serves a stage, and
// the stages named alike search alike.
TEST(StageSearchKinds, EveryRowServesAStage) {
  std::set<SearchKind> served;
  for (int i = 0; i < orv::kStageKindCount; ++i) served.insert(orv::kStageSearchKinds[i]);
  for (int k = 0; k < orv::kSearchKindCount; ++k) {
    const SearchKind kind = static_cast<SearchKind>(k);
    EXPECT_EQ(served.count(kind), kind == SearchKind::kPreSearch ? 0u : 1u) << k;
  }
  EXPECT_EQ(orv::SearchKindOf(StageKind::kOrvAnn), SearchKind::kCyclic);
  EXPECT_EQ(orv::SearchKindOf(StageKind::kNonResFactBlock), SearchKind::kFactorial);
  EXPECT_EQ(orv::SearchKindOf(StageKind::kNonResFactRowCol), SearchKind::kFactorial);
  EXPECT_EQ(orv::SearchKindOf(StageKind::kResAlphaSpatialBlock), SearchKind::kSpatialAlpha);
}

}  // namespace
