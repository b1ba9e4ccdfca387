#include "blocks/prep_search.h"

#include <gtest/gtest.h>

#include <tuple>

#include "frame/numeric/block_design_test_support.h"
#include "blocks/prep_test_support.h"
#include "frame/search/interchange_moves_conformance.h"

namespace orv {
namespace {

using designtest::PrepRequest;

// Exact primal and dual, inexact, b even and odd, groups absent somewhere.
const PrepRequest kRequests[] = {
    {20, 2, 30, 3.0, 2},  // exact primal, b = 5
    {9, 3, 15, 2.5, 2},   // inexact dual, b = 3
    {24, 2, 36, 4.5, 3},  // inexact dual, b = 4
    {40, 4, 30, 3.0, 2},  // exact, 2L = k = 8, b = 5, g0 = 4
    {36, 3, 36, 3.0, 1},  // exact primal, b = 6
    {48, 2, 48, 3.0, 2},  // exact dual (2L = 4 < k = 6), b = 8
};

TEST(PrepSearch, StartEfficiencyIsTheDesignsCanonicalEfficiency) {
  for (const PrepRequest& q : kRequests) {
    const PrepSizes s = designtest::PrepSizesFor(q);
    PrepSearch search(s);
    search.Array() = designtest::BalancedStartArray(s, 3);
    const double E = search.Start();
    const double oracle = designtest::DenseEfficiencyFactor(s.v, search.Layout());
    EXPECT_NEAR(E, oracle, 1e-12) << q.v << "," << q.L << "," << q.UL;
    EXPECT_LE(E, PrepEfficiencyBound(s) + 1e-9);
    EXPECT_EQ(search.EfficiencyOf(search.Sum()), E);
  }
}

// The search as the shared conformance test drives it.
class PrepSubject {
 public:
  using Case = PrepRequest;
  static std::vector<Case> Cases() { return {std::begin(kRequests), std::end(kRequests)}; }
  static constexpr double kTolerance = 1e-9;

  explicit PrepSubject(const Case& q) : search_(designtest::PrepSizesFor(q)), moves_(search_, nullptr) {
    search_.Array() = designtest::BalancedStartArray(search_.Sizes(), Rand());
    search_.Start();
  }
  InterchangeMoves& Moves() { return moves_; }
  // Every present cell may take each of the other b - 1 shifts.
  int64_t MoveCount() const {
    int64_t present = 0;
    for (const auto& row : search_.Array())
      for (int shift : row) present += shift >= 0;
    return present * (search_.Sizes().b - 1);
  }
  std::tuple<int, int, int> LastMove() const {
    const ShiftMove& m = search_.LastMove();
    return {m.row, m.column, m.newShift};
  }
  IntRows Layout() const { return search_.Array(); }
  double KeptCriterion() const { return search_.Sum(); }
  double RecomputedCriterion() const { return search_.RecountSum(); }

 private:
  PrepSearch search_;
  PrepMoves moves_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Prep, InterchangeMovesConformance, PrepSubject);

}  // namespace
}  // namespace orv
