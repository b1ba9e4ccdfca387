#include "blocks/alpha_search.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "blocks/alpha_test_support.h"
#include "frame/search/interchange_moves_conformance.h"
#include "frame/search/search_window_test_doubles.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

using AlphaSearchCase = designtest::AlphaCase;
using designtest::SizesFor;

// Draws random arrays until one is connected.
void ConnectedStart(AlphaSearch* search) {
  do {
    ASSERT_TRUE(RandomGeneratingArray(search->Sizes(), &search->Array()));
  } while (!search->Start());
}

// Positions of one whole systematic walk.
int64_t WalkLength(const AlphaSizes& z) {
  if (!z.contiguous) return static_cast<int64_t>(z.r) * z.k * z.s;
  int64_t length = 0;
  for (int g = 0; g < z.Groups(); ++g)
    length += static_cast<int64_t>(z.groupSizes[g]) * z.groupRows[g] * z.k;
  return length;
}

// Without contiguity n = 1 with s even and odd; with contiguity n = 1 and
// n > 1, reservoir rows, two groups and q = 1.
const std::vector<AlphaSearchCase> kCases = {
    {3, 4, 3, false, 1, {}},      // s even: frequency s/2 counted once
    {4, 5, 3, false, 1, {}},      // s odd
    {5, 3, 4, false, 1, {}},      // k > s
    {3, 6, 4, true, 1, {2, 2}},   // contiguous, n = 1, reservoirs
    {3, 4, 3, true, 2, {3}},      // n > 1
    {2, 6, 4, true, 3, {3, 1}},   // n > 1, two groups
    {3, 4, 6, true, 2, {6}},      // z > q
    {3, 2, 4, true, 2, {4}},      // q = 1
};

class AlphaSubject {
 public:
  using Case = AlphaSearchCase;
  static std::vector<Case> Cases() { return kCases; }
  explicit AlphaSubject(const Case& c) : search_(SizesFor(c)), moves_(search_, nullptr) {
    ConnectedStart(&search_);
  }
  InterchangeMoves& Moves() { return moves_; }
  // Admissible moves that keep the design connected (singular ones are
  // refused).
  int64_t MoveCount() const {
    const AlphaSizes& z = search_.Sizes();
    int64_t count = 0;
    auto add = [&](const AlphaMove& m) {
      double T = 0.0;
      search_.Apply(m);
      count += search_.Evaluate(m, &T) ? 1 : 0;
      search_.Revert(m);
    };
    for (int g = 0; g < z.Groups(); ++g)
      for (int l = 0; l < z.k; ++l)
        for (int i = 0; i < z.groupSizes[g]; ++i) {
          const IntRows& t = search_.Array().groups[g];
          AlphaMove m{g, i, 0, l, t[i][l], 0};
          if (!z.contiguous) {
            for (m.y = 0; m.y < z.s; ++m.y)
              if (m.y != m.x) add(m);
            continue;
          }
          for (m.j = i + 1; m.j < z.groupRows[g]; ++m.j) {
            m.y = t[m.j][l];
            if (moves_.Admissible(g, m.j, l, m.x, m.y)) add(m);
          }
        }
    return count;
  }
  AlphaMove LastMove() const { return moves_.LastMove(); }
  std::pair<std::vector<IntRows>, std::vector<IntRows>> Layout() const {
    return {search_.Array().groups, search_.Array().counts};
  }
  double KeptCriterion() const { return search_.TraceSum(); }
  double RecomputedCriterion() const { return search_.RecountTraceSum(); }
  static constexpr double kTolerance = 1e-9;

 private:
  mutable AlphaSearch search_;  // MoveCount evaluates and puts back
  AlphaMoves moves_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Alpha, InterchangeMovesConformance, AlphaSubject);

TEST(AlphaSearch, ConjugatePairsCoverEveryFrequencyOnce) {
  struct Case {
    int q, n;
    std::vector<std::pair<int, double>> expected;
  };
  const std::vector<Case> cases = {
      {4, 1, {{1, 2.0}, {2, 1.0}}},            // s = 4: f = 2 is real
      {5, 1, {{1, 2.0}, {2, 2.0}}},            // s = 5: no real frequency
      {2, 2, {{1, 1.0}, {2, 1.0}, {3, 1.0}}},  // Z_2 x Z_2: every character real
      {3, 2, {{1, 1.0}, {2, 2.0}, {3, 2.0}}},  // (0,1) real; (1,0)~(2,0), (1,1)~(2,1)
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, double>> got;
    double total = 0.0;
    for (const WeightedFrequency& f : ConjugatePairFrequencies(c.q, c.n)) {
      got.emplace_back(f.f, f.weight);
      total += f.weight;
    }
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(total, c.q * c.n - 1);
  }
}

// Long chains of accepted moves (reservoir exchanges included): the kept
// trace sum stays the full evaluation's, and the real rows' column-group
// counts stay those of the array and balanced.
TEST(AlphaSearch, IncrementalTraceSumEqualsFullEvaluationAfterLongChains) {
  for (const AlphaSearchCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.k) + "," + std::to_string(c.s) + "," + std::to_string(c.r) +
                 " n=" + std::to_string(c.n));
    Srand(5);
    AlphaSearch search(SizesFor(c));
    ConnectedStart(&search);
    AlphaMoves moves(search, nullptr);
    int accepted = 0, reservoir = 0;
    for (int t = 0; t < 2000 && accepted < 400; ++t) {
      double T = 0.0;
      if (moves.Propose(false, &T) != Proposal::kValid) continue;
      moves.Accept(T);
      ++accepted;
      const AlphaMove& m = moves.LastMove();
      if (c.contiguous && !search.IsRowExchange(m)) ++reservoir;
    }
    EXPECT_EQ(accepted, 400);
    EXPECT_NEAR(search.TraceSum(), search.RecountTraceSum(), 1e-9 * search.TraceSum());
    const AlphaSizes& z = search.Sizes();
    if (!z.contiguous) continue;
    if (z.groupRows != z.groupSizes) {
      EXPECT_GT(reservoir, 0);
    }
    for (int g = 0; g < z.Groups(); ++g)
      for (int l = 0; l < z.k; ++l) {
        std::vector<int> count(z.q, 0);
        for (int i = 0; i < z.groupSizes[g]; ++i) ++count[search.Array().groups[g][i][l] / z.n];
        EXPECT_EQ(count, search.Array().counts[g][l]);
        int squares = 0;
        for (int x : count) squares += x * x;
        EXPECT_EQ(squares, BalancedSquareSum(z.groupSizes[g], z.q));
      }
  }
}

// r = 2: a move that makes the two replicates equal makes every frequency
// matrix singular; it is refused, and the array is left as it was.
TEST(AlphaSearch, MoveMakingTheDesignDisconnectedIsSingular) {
  AlphaSearch search(SizesFor({3, 4, 2, false, 1, {}}));
  search.Array().groups[0][0] = {0, 1, 3};
  search.Array().groups[0][1] = {0, 1, 2};
  ASSERT_TRUE(search.Start());
  AlphaMove move;
  move.i = 1;
  move.l = 2;
  move.x = 2;
  move.y = 3;
  search.Apply(move);
  double T = -1.0;
  EXPECT_FALSE(search.Evaluate(move, &T));
  search.Revert(move);
  move.y = 0;  // a connected neighbour evaluates
  search.Apply(move);
  ASSERT_TRUE(search.Evaluate(move, &T));
  search.Commit(move, T);
  EXPECT_NEAR(T, search.RecountTraceSum(), 1e-12);
}

// The descent's passes end in a local optimum: no admissible move of the
// final array gains more than 1e-7, and every design it recorded improved.
TEST(AlphaSearch, DescentEndsWhereNoMoveGains) {
  for (const AlphaSearchCase& c : {kCases[1], kCases[3], kCases[4]}) {
    Srand(9);
    AlphaSearch search(SizesFor(c));
    ConnectedStart(&search);
    double last = search.TraceSum();
    int records = 0;
    AlphaMoves moves(search, [&](double T) {
      EXPECT_LT(T, last - 1e-7);
      last = T;
      ++records;
      return true;
    });
    QuietWindow window;
    DescentOptions options;
    options.steps = std::numeric_limits<int64_t>::max();
    const DescentResult result = RunInterchangeDescent(window, moves, options, search.TraceSum());
    EXPECT_EQ(result.value, search.TraceSum());
    EXPECT_EQ(records, result.accepted);
    EXPECT_NEAR(search.TraceSum(), search.RecountTraceSum(), 1e-9 * search.TraceSum());
    moves.ResetCounters();
    for (int64_t t = 0; t < WalkLength(search.Sizes()); ++t) {
      double T = 0.0;
      if (moves.Propose(true, &T) != Proposal::kValid) continue;
      EXPECT_GE(T, search.TraceSum() - 1e-7);
      moves.Reject();
    }
  }
}

}  // namespace
}  // namespace orv
