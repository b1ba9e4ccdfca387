#include "factorial/nonres_factorial_block.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "factorial/factorial_search_test_support.h"
#include "frame/search/interchange_moves_conformance.h"
#include "frame/search/interchange_search.h"
#include "frame/numeric/matrix_services.h"
#include "platform/runtime_random.h"
#include "rowcol/rowcol_design.h"

namespace orv {
namespace {

TEST(FactorialBlock, SizesOfTheSearch) {
  EXPECT_EQ(PlotPairCount(4, 6), 276);
  EXPECT_EQ(AnnealingTrialCount(0.8, PlotPairCount(4, 6)), 443);
}

// Blocks {t1, t1, t2} and {t1, t2, t2}: exchanging a t1 of the first with a
// t2 of the second leaves X X' as it is, so no update vector is formed and
// the move is refused.
TEST(FactorialBlock, AnExchangeThatChangesNothingIsRefused) {
  OwnedRows<int> layout{{0, 0}, {0, 1}, {1, 1}};
  FactorialBlockMoves moves(2, 3, 2, 3, layout.rows());
  OwnedRows<double> M(2, 2), Mc(2, 2);
  moves.BuildInformation(M.rows());
  moves.ResetCounters();
  moves.InterchangeTreatments(true);
  const PlotExchange& m = moves.Move();
  EXPECT_EQ(std::make_tuple(m.line1, m.place1, m.line2, m.place2), std::make_tuple(0, 0, 1, 1));
  EXPECT_FALSE(moves.EvaluateInterchange(M.rows(), Mc.rows()));
}

TEST(FactorialBlock, SystematicCycleOfTwoBlocksOfTwo) {
  OwnedRows<int> layout{{0, 1}, {2, 3}};
  FactorialBlockMoves moves(4, 2, 2, 1, layout.rows());
  moves.ResetCounters();
  std::vector<std::tuple<int, int, int, int>> walk;
  for (int i = 0; i < 4; ++i) {
    moves.InterchangeTreatments(true);
    const PlotExchange& m = moves.Move();
    walk.emplace_back(m.line1, m.place1, m.line2, m.place2);
  }
  const std::vector<std::tuple<int, int, int, int>> expected = {
      {0, 0, 0, 1}, {0, 0, 1, 1}, {1, 0, 1, 1}, {0, 0, 0, 1}};
  EXPECT_EQ(walk, expected);
}

struct BlockCase {
  std::vector<int> levels;
  int k, b;
};

struct BlockSubject : FactorialSubjectBase {
  using Case = BlockCase;
  static std::vector<Case> Cases() {
    return {{{2, 2}, 2, 4}, {{2, 3}, 3, 4}, {{2, 3}, 2, 9}, {{3, 3}, 4, 9}, {{2, 2, 2}, 4, 4}};
  }
  explicit BlockSubject(const Case& c)
      : FactorialSubjectBase(c.levels, c.k, c.b, true), ops(v, c.k, c.b, r, layout.rows()) {
    Start(ops, false);
  }
  // The walk's pairs: blocks b1 < b2, positions p1 <= p2.
  int64_t MoveCount() const {
    return CountValid([this](auto visit) {
      for (int b1 = 0; b1 < cols_; ++b1)
        for (int b2 = b1 + 1; b2 < cols_; ++b2)
          for (int p1 = 0; p1 < rows_; ++p1)
            for (int p2 = p1; p2 < rows_; ++p2) visit(p1, b1, p2, b2);
    });
  }
  std::tuple<int, int, int, int> LastMove() const {
    const PlotExchange& m = ops.Move();
    return {m.line1, m.place1, m.line2, m.place2};
  }
  FactorialBlockMoves ops;
};

INSTANTIATE_TYPED_TEST_SUITE_P(FactorialBlock, InterchangeMovesConformance, BlockSubject);

// After many accepted random moves the kept inverse still equals the
// inverse of C + J rebuilt from the layout, the incidence a recount, and
// every treatment keeps its r plots.
TEST(FactorialBlock, KeptInverseAndIncidenceFollowTheLayout) {
  Srand(9);
  BlockSubject s({{2, 3}, 3, 4});
  int accepted = 0;
  for (int trial = 0; trial < 300; ++trial) {
    double value = 0.0;
    if (s.Moves().Propose(trial % 4 == 0, &value) != Proposal::kValid) continue;
    s.Moves().Accept(value);
    ++accepted;
  }
  EXPECT_GT(accepted, 100);
  DenseMatrix C = AugmentedInformation(s.v, s.rows_, s.cols_, s.r, true, s.layout.rows());
  ASSERT_TRUE(designtest::InvertDense(&C));
  for (int i = 0; i < s.v; ++i)
    for (int j = 0; j < s.v; ++j) EXPECT_NEAR(s.M[i][j], C[i][j], 1e-9);
  std::vector<int> reps(s.v, 0);
  OwnedRows<double> X(s.v, s.cols_);
  for (int p = 0; p < s.rows_; ++p)
    for (int j = 0; j < s.cols_; ++j) {
      ++reps[s.layout[p][j]];
      X[s.layout[p][j]][j] += 1.0;
    }
  for (int t = 0; t < s.v; ++t) EXPECT_EQ(reps[t], s.r);
  for (int t = 0; t < s.v; ++t)
    for (int j = 0; j < s.cols_; ++j) EXPECT_EQ(s.ops.Incidence()[t][j], X[t][j]);
}

}  // namespace
}  // namespace orv
