/*
 * Checks the start allocation from three sides: fixed sizes and a small table with known results,
 * whole pre-searches over requests that can or cannot balance, and the shared conformance suite
 * run on the move object. Where a test builds its own window for a pre-search, the question's flag
 * is the window's closed test, so the search ends by balancing or by the question.
 * AllocationSubject instead uses a window that is never closed, and gives the suite the table, the
 * kept imbalance and a recount.
 */
#include "blocks/prep_allocation.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "blocks/prep_test_support.h"
#include "frame/search/interchange_moves_conformance.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

using designtest::ClosingQuestion;
using Request = designtest::PrepRequest;

PrepSizes SizesOf(const Request& q) { return designtest::PrepSizesFor(q); }

const Request kFeasible[] = {
    {20, 2, 30, 3.0, 2},  // k = 4, g1 = 2, g0 = 0
    {9, 3, 15, 2.5, 2},   // k = 3, g1 = 1 (odd)
    {40, 4, 30, 3.0, 2},  // k = 8, g0 = 4: most groups absent somewhere
    {36, 3, 36, 3.0, 1},  // k = 6, g1 = 4, g0 = 1
    {24, 2, 24, 2.0, 1},  // r = 2 even
    {24, 2, 36, 4.5, 3},  // inexact dual, g1 = 3
};

// Exchanges within a column must leave its composition as InitialStatusColumns set it, however
// long the search ran.
void ExpectColumnComposition(const PrepSizes& s, const IntRows& status) {
  for (int l = 0; l < s.L; ++l) {
    int count[3] = {0, 0, 0};
    for (int g = 0; g < s.k; ++g) ++count[status[g][l]];
    EXPECT_EQ(count[0], s.g0);
    EXPECT_EQ(count[1], s.g1);
    EXPECT_EQ(count[2], s.br);
  }
}

TEST(PrepAllocation, ExchangeCountsAndChainLengths) {
  struct Case {
    int k, L;
    int64_t Nm;
    int nA;
  };
  // For Nm = 12, ln(0.2) / ln(11 / 12) is about 18.5, cut to 18 trials; for Nm = 9 it is about
  // 13.7, cut to 13.
  const Case cases[] = {{4, 2, 12, 18}, {3, 3, 9, 13}, {10, 2, 90, 144}};
  for (const Case& c : cases) {
    EXPECT_EQ(AllocationExchangeCount(c.k, c.L), c.Nm);
    EXPECT_EQ(AnnealingTrialCount(0.8, c.Nm, 100000, true), c.nA);
  }
}

TEST(PrepAllocation, FeasibleSizesBalanceAndKeepEveryColumnsComposition) {
  for (const Request& q : kFeasible) {
    SCOPED_TRACE(std::to_string(q.v) + "," + std::to_string(q.L) + "," + std::to_string(q.UL));
    const PrepSizes s = SizesOf(q);
    for (uint32_t seed : {1u, 2u, 3u}) {
      Srand(seed);
      QuietWindow outer;
      ClosingQuestion question(50);
      AllocationWindow window(outer, [&] { return question.closed; });
      IntRows status;
      const int64_t imbalance = PrepInitialAllocation(window, s, &question, &status);
      ExpectColumnComposition(s, status);
      ASSERT_EQ(imbalance, 0);
      // Balanced is set only when a record reaches 0, not when the table starts out balanced, so
      // every request here must begin unbalanced.
      EXPECT_TRUE(window.Balanced());
      for (int g = 0; g < s.k; ++g) {
        int sum = 0;
        for (int l = 0; l < s.L; ++l) sum += status[g][l];
        EXPECT_EQ(sum, s.r) << "group " << g;
      }
    }
  }
}

// A group reaches an odd r only with an odd number of ones. The first request has no ones at all;
// the second has 2 ones for 6 groups, so at least 4 groups must miss r.
TEST(PrepAllocation, SizesThatCannotBalanceEndAtTheQuestion) {
  // r = 3 odd with g1 = 0, and with L g1 = 2 < k = 6.
  for (const Request& q : {Request{24, 2, 36, 3.0, 3}, Request{18, 2, 27, 4.5, 4}}) {
    const PrepSizes s = SizesOf(q);
    ASSERT_TRUE(PrepAllocationImpossible(s));
    Srand(7);
    QuietWindow outer;
    ClosingQuestion question(3);
    AllocationWindow window(outer, [&] { return question.closed; });
    IntRows array;
    EXPECT_FALSE(PrepStartDesign(window, s, &question, &array));
    // Tells the two endings apart: the search was closed by the question, not ended by a balanced
    // table.
    EXPECT_TRUE(question.closed);
    // The shifts are drawn all the same.
    ASSERT_EQ(static_cast<int>(array.size()), s.ArrayRows());
  }
}

TEST(PrepAllocation, HalvesTakeOneHalfGroupsAlternately) {
  // One location, groups of status 1, 2, 1, 0, 1: three one-half groups.
  const IntRows status = {{1}, {2}, {1}, {0}, {1}};
  // The ones in rows 0, 2 and 4 go to the first, second and first half; with the two in row 1 the
  // halves hold 3 and 2 groups.
  IntRows half;
  MapReplicationStatus(5, 1, status, &half);
  EXPECT_EQ(half, (IntRows{{1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}}));

  for (const Request& q : kFeasible) {
    const PrepSizes s = SizesOf(q);
    Srand(11);
    QuietWindow outer;
    ClosingQuestion question(50);
    AllocationWindow window(outer, [&] { return question.closed; });
    IntRows status2, half2;
    ASSERT_EQ(PrepInitialAllocation(window, s, &question, &status2), 0);
    MapReplicationStatus(s.k, s.L, status2, &half2);
    for (int l = 0; l < s.L; ++l) {
      int first = 0, second = 0;
      for (int g = 0; g < s.k; ++g) {
        first += half2[g][2 * l];
        second += half2[g][2 * l + 1];
      }
      EXPECT_EQ(first, s.br + (s.g1 + 1) / 2);
      EXPECT_EQ(second, s.br + s.g1 / 2);
    }
  }
}

TEST(PrepAllocation, SameSeedSameStartDesign) {
  for (const Request& q : kFeasible) {
    const PrepSizes s = SizesOf(q);
    const IntRows first = designtest::BalancedStartArray(s, 99);
    EXPECT_EQ(designtest::BalancedStartArray(s, 99), first);
    // Shifts in 0..b-1 exactly where a group is present.
    int present = 0;
    for (const auto& row : first)
      for (int shift : row) {
        EXPECT_LT(shift, s.b);
        present += shift >= 0;
      }
    // A status is also the number of halves its group is present in, so a balanced table has r
    // present cells per group, whichever way the array is turned.
    EXPECT_EQ(present, s.k * s.r);
  }
}

// The exchanges as the shared conformance test drives them.
class AllocationSubject {
 public:
  using Case = Request;
  static std::vector<Case> Cases() { return {std::begin(kFeasible), std::end(kFeasible)}; }
  // The imbalance is an integer held in a double, so kept and recounted values must agree exactly.
  static constexpr double kTolerance = 0.0;

  explicit AllocationSubject(const Case& q)
      : sizes_(SizesOf(q)), window_(outer_, [] { return false; }) {
    // A scrambled start: random exchanges of the initial columns.
    InitialStatusColumns(sizes_.k, sizes_.L, sizes_.br, sizes_.g1, sizes_.g0, &status_);
    ColumnExchange m;
    for (int t = 0; t < 20; ++t) SwapWithinColumn(false, sizes_.k, sizes_.L, &status_, &m);
    // Built only after the scramble, because the constructor takes its row sums and imbalance from
    // the table as it then stands.
    moves_ = std::make_unique<AllocationMoves>(window_, sizes_, &status_);
  }
  InterchangeMoves& Moves() { return *moves_; }
  // Ordered pairs of different entries within each column.
  int64_t MoveCount() const {
    // The systematic walk meets two rows in both orders, so both count: a column 0, 1, 1, 1, 1, 2
    // gives 36 - (1 + 16 + 1) = 18.
    int64_t n = 0;
    for (int l = 0; l < sizes_.L; ++l)
      for (int a = 0; a < sizes_.k; ++a)
        for (int b = 0; b < sizes_.k; ++b) n += status_[a][l] != status_[b][l];
    return n;
  }
  std::tuple<int, int, int> LastMove() const {
    const ColumnExchange& m = moves_->LastMove();
    return {m.column, m.row1, m.row2};
  }
  IntRows Layout() const { return status_; }
  double KeptCriterion() const { return moves_->Imbalance(); }
  double RecomputedCriterion() const {
    return static_cast<double>(AllocationImbalance(sizes_.k, sizes_.L, sizes_.r, status_));
  }

 private:
  PrepSizes sizes_;
  // window_ refers to outer_, and moves_ to window_ and status_, so this order of members destroys
  // each user before what it uses.
  QuietWindow outer_;
  AllocationWindow window_;
  IntRows status_;
  std::unique_ptr<AllocationMoves> moves_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(PrepAllocation, InterchangeMovesConformance, AllocationSubject);

}  // namespace
}  // namespace orv
