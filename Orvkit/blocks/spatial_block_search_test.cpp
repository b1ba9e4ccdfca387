#include "blocks/spatial_block_search.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "blocks/spatial_block_run_dialog.h"
#include "frame/search/interchange_moves_conformance.h"
#include "frame/search/search_window_test_doubles.h"
#include "frame/numeric/spatial_test_support.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

struct SpatialBlockCase {
  int k, b, R, type;
  double rho;
};

struct HandOn {
  bool operator()(double) const { return true; }
};

SpatialBlockSearch RandomSearch(const SpatialBlockCase& c) {
  SpatialBlockSizes sizes{c.k * c.b, c.k, c.b, c.R, static_cast<double>(c.R)};
  SpatialBlockSearch search(sizes, SpatialPlotWeights::WithinBlocks(c.type, c.rho, c.k, c.b));
  OwnedCube<int> layout =
      spatialtest::RandomConnectedLayout(c.k, c.b, c.R, spatialtest::Model(c.type, c.k, c.rho),
                                         spatialtest::Identity(c.b));
  for (int q = 0; q < c.R; ++q)
    for (int i = 0; i < c.k; ++i)
      for (int j = 0; j < c.b; ++j) search.Layout()[q][i][j] = layout[q][i][j];
  bool outOfMemory = false;
  EXPECT_TRUE(search.Start(&outOfMemory));
  return search;
}

// The spatial block search as the shared conformance test drives it.
class SpatialBlockSubject {
 public:
  using Case = SpatialBlockCase;
  static std::vector<Case> Cases() {
    // Blocks of 2 (one pair), of 3 (the end pair refused under symmetric
    // models), of 4, and every model.
    return {{2, 3, 2, 2, 0.5}, {3, 3, 2, 0, 0.5}, {4, 2, 3, 1, 0.5}, {3, 4, 2, 3, 0.4}};
  }
  static constexpr double kTolerance = 1e-9;

  explicit SpatialBlockSubject(const Case& c) : search_(RandomSearch(c)), moves_(search_, HandOn{}) {}
  InterchangeMoves& Moves() { return moves_; }
  // Pairs of plots of one block whose exchange changes the information.
  int64_t MoveCount() const {
    const SpatialBlockSizes& s = search_.Sizes();
    int64_t count = 0;
    for (int q = 0; q < s.R; ++q)
      for (int j = 0; j < s.b; ++j)
        for (int p1 = 0; p1 < s.k; ++p1)
          for (int p2 = p1 + 1; p2 < s.k; ++p2) {
            SpatialSwap swap;
            if (SpatialSwapVector(search_.Weights(), search_.Layout()[q], Plot{p1, j}, Plot{p2, j},
                                  &swap) > kNoSpatialChange)
              ++count;
          }
    return count;
  }
  std::tuple<int, int, int, int> LastMove() const {
    const PlotExchange& e = search_.LastExchange();
    return {e.rep, e.place1, e.line1, e.line2};
  }
  OwnedCube<int> Layout() const { return search_.LayoutTable(); }
  double KeptCriterion() const { return search_.Value(); }
  double RecomputedCriterion() const {
    SpatialBlockSearch fresh = search_;
    bool outOfMemory = false;
    EXPECT_TRUE(fresh.Start(&outOfMemory));
    return fresh.Value();
  }

 private:
  mutable SpatialBlockSearch search_;
  SpatialBlockMoves<HandOn> moves_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(SpatialBlock, InterchangeMovesConformance, SpatialBlockSubject);

// Every accepted exchange keeps the inverse exact: after many, A is the
// inverse of the rebuilt C + J and the value r (tr A - 1/v); blocks keep
// their treatments.
TEST(SpatialBlockSearch, AcceptedExchangesKeepTheInverseExact) {
  Srand(3);
  SpatialBlockSearch search = RandomSearch({4, 5, 3, 3, 0.5});
  const SpatialBlockSizes& s = search.Sizes();
  auto blockSets = [&] {
    std::vector<std::vector<int>> sets;
    for (int q = 0; q < s.R; ++q)
      for (int j = 0; j < s.b; ++j) {
        std::vector<int> set;
        for (int i = 0; i < s.k; ++i) set.push_back(search.Layout()[q][i][j]);
        std::sort(set.begin(), set.end());
        sets.push_back(set);
      }
    return sets;
  };
  const auto before = blockSets();
  int accepted = 0;
  for (int t = 0; t < 200; ++t) {
    double value = 0.0;
    if (search.Propose(t % 2 == 0, &value)) {
      search.Accept();
      ++accepted;
    }
  }
  EXPECT_GT(accepted, 100);
  EXPECT_EQ(blockSets(), before);
  SpatialBlockSearch fresh = search;
  bool outOfMemory = false;
  ASSERT_TRUE(fresh.Start(&outOfMemory));
  for (int x = 0; x < s.v; ++x)
    for (int y = 0; y < s.v; ++y) ASSERT_NEAR(search.Inverse()[x][y], fresh.Inverse()[x][y], 1e-9);
  EXPECT_NEAR(search.Value(), s.r * (search.InverseTrace() - 1.0 / s.v), 1e-12);
  EXPECT_NEAR(search.Value(), fresh.Value(), 1e-9);
}

// The walk advances before it reads: from the descent's start counters
// (positions 0 and 2, outside a block of two plots) the first exchange is a
// pair of real plots. (Every model is symmetric under reversal, so the one
// exchange of a pair never changes the information: it is refused.)
TEST(SpatialBlockSearch, WalkFromTheDescentStartReadsOnlyRealPlots) {
  Srand(9);
  SpatialBlockSearch search = RandomSearch({2, 3, 4, 2, 0.5});
  PlotExchange start;
  start.line2 = 2;
  search.SetWalk(start);
  double value = 0.0;
  EXPECT_FALSE(search.Propose(true, &value));
  EXPECT_EQ(search.LastExchange(), (PlotExchange{0, 0, 1, 1, 1}));
  EXPECT_FALSE(search.Propose(true, &value));
  EXPECT_EQ(search.LastExchange(), (PlotExchange{0, 0, 2, 1, 2}));
}

// A descent that improves nothing (exchangeable weights refuse every
// exchange) hands the annealing T0 = 10 (largest gain 0 becomes 1.0) and a
// smallest gain of 999999.0, which is below 0.0001 never and so stays.
TEST(SpatialBlockSearch, DescentWithoutGainStartsTheAnnealingAtTen) {
  Srand(4);
  SpatialBlockSearch search = RandomSearch({3, 3, 2, 3, 1.0});
  SpatialBlockMoves<HandOn> moves(search, HandOn{});
  QuietWindow window;
  const int64_t N = search.MoveCount();
  const DescentResult descent =
      RunInterchangeDescent(window, moves, SpatialBlockDescentOptions(N), search.Value());
  EXPECT_EQ(descent.accepted, 0);
  const AnnealingOptions annealing = SpatialBlockAnnealingOptions(descent, N);
  EXPECT_EQ(annealing.T0, 10.0);
  EXPECT_EQ(annealing.dmin, 999999.0);
  EXPECT_EQ(annealing.record, RecordRule::kTieWithBest);
  EXPECT_EQ(annealing.trials, AnnealingTrialCount(0.7, N));
  EXPECT_EQ(annealing.coldestTrials, N);
}

}  // namespace
}  // namespace orv
