/*
 * Checks that the incrementally kept lag counts, deviation and efficiency of a cyclic search match
 * values recounted from its current initial blocks. CyclicSubject adapts the search to the shared
 * conformance suite, while the tests below drive Move and Undo directly and cover refused sizes
 * and a design without moves. The Fresh functions supply the reference values and never read the
 * kept counts.
 */
#include "blocks/cyclic_search.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "frame/search/interchange_moves_conformance.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

// Recounts every initial block from its residues, so an error accumulated by earlier moves cannot
// carry over into the result.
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

struct CyclicSize {
  int v, k, r;
};

// Full and partial sets, blocks larger than v (repeated residues), even
// periods.
const CyclicSize kSizes[] = {{12, 6, 11}, {3, 4, 4}, {6, 3, 2},  {4, 2, 3},
                             {8, 4, 7},   {30, 5, 4}, {16, 8, 9}, {5, 7, 7}};

// The cyclic search as the shared conformance test drives it.
class CyclicSubject {
 public:
  using Case = CyclicSize;
  static std::vector<Case> Cases() { return {std::begin(kSizes), std::end(kSizes)}; }
  // The deviation is a sum of squared whole numbers, so kept and recomputed values can be compared
  // exactly.
  static constexpr double kTolerance = 0.0;

  // moves_ holds a reference to search_, and the null callback makes RecordBest skip recording.
  explicit CyclicSubject(const Case& z) : moves_(search_, nullptr) {
    EXPECT_EQ(search_.Start(z.v, z.k, z.r), CyclicSearch::StartResult::kStarted);
    search_.RandomStart();
  }
  InterchangeMoves& Moves() { return moves_; }
  int64_t MoveCount() const { return search_.MoveCount(); }
  std::tuple<int, int, int> LastMove() const {
    const CyclicMove& m = search_.LastMove();
    return {m.i, m.a, m.b};
  }
  // Pools and lag counts belong to the layout, so a comparison also shows an undo that restores
  // the blocks alone.
  std::tuple<IntRows, IntRows, IntRows> Layout() const {
    return {search_.InitialBlocks(), search_.Pools(), search_.LagCounts()};
  }
  double KeptCriterion() const { return search_.Deviation(); }
  double RecomputedCriterion() const { return FreshDeviation(search_); }

 private:
  CyclicSearch search_;
  CyclicMoves moves_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Cyclic, InterchangeMovesConformance, CyclicSubject);

// The lag counts a move updates in place equal a full recount, for full and
// partial sets, blocks larger than v (repeated residues) and even periods.
TEST(CyclicSearch, MoveUpdatesEqualFullRecounts) {
  for (CyclicSize z : kSizes) {
    SCOPED_TRACE(std::to_string(z.v) + "," + std::to_string(z.k) + "," + std::to_string(z.r));
    CyclicSearch s;
    ASSERT_EQ(s.Start(z.v, z.k, z.r), CyclicSearch::StartResult::kStarted);
    ASSERT_GT(s.MoveCount(), 0);
    // Seeded before RandomStart, which draws from this generator, so the blocks and moves repeat
    // on each run.
    Srand(17);
    s.RandomStart();
    for (int t = 0; t < 300; ++t) {
      double now = 0.0;
      ASSERT_TRUE(s.Move(t % 4 == 0, &now));
      // Undoes t = 1, 4, 7 and so on; t = 4 is a systematic move and t = 1 a random one, so both
      // kinds get reversed.
      if (t % 3 == 1) s.Undo();
      ASSERT_EQ(s.LagCounts(), FreshLags(s)) << t;
      if (t % 50 == 0) {
        EXPECT_EQ(s.Efficiency(), CyclicEfficiencyFactor(z.v, z.k, z.r, FreshLags(s),
                                                         BuildCosineTable(z.v, z.k, z.r)));
      }
    }
  }
}

TEST(CyclicSearch, RefusesSizesWithoutACyclicDesign) {
  CyclicSearch s;
  // 7 x 2 = 14 plots cannot fill whole blocks of 3.
  EXPECT_EQ(s.Start(7, 3, 2), CyclicSearch::StartResult::kNoDesign);
  ASSERT_EQ(s.Start(12, 6, 11), CyclicSearch::StartResult::kStarted);
  EXPECT_EQ(s.Target(), 5);  // the lag total of a balanced design: 5 x 11 / 11
  // Starting again on the same object replaces the earlier sizes; with k = v each block holds all
  // three treatments, leaving nothing to interchange.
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
