/*
 * Checks that the figures the search updates move by move agree with those computed afresh from
 * the same design. ResolvableSubject adapts the search to the shared conformance suite, and a
 * separate test compares the kept inverse and its square, entry by entry, with a rebuild. Both
 * start from a connected random layout.
 */
#include "blocks/resolvable_search.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "blocks/resolvable_run.h"
#include "frame/search/interchange_moves_conformance.h"
#include "frame/search/search_window_test_doubles.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

struct ResolvableCase {
  int v, k, r;
  ResolvableGroups groups;
};

// The sizes have to add up: in the first case below the long size 3 covers r = 3 and 4 + 4 + 4
// covers v = 12; in the fourth, 1 + 2 = 3 and 5 + 5 = 10.
ResolvableGroups Contiguous(int c, std::vector<int> longSizes, std::vector<int> nestedSizes = {}) {
  ResolvableGroups g;
  g.contiguous = true;
  g.c = c;
  g.longSizes = std::move(longSizes);
  // Read before the next line moves the vector away.
  g.nested = !nestedSizes.empty();
  g.nestedSizes = std::move(nestedSizes);
  return g;
}

ResolvableGroups Nested(std::vector<int> nestedSizes) {
  ResolvableGroups g;
  g.nested = true;
  g.nestedSizes = std::move(nestedSizes);
  return g;
}

// Equal and unequal blocks, with contiguous and nested groups (fillers
// among the contiguous codes and outside the nested groups).
const ResolvableCase kCases[] = {
    {12, 3, 3, Contiguous(2, {3}, {4, 4, 4})},
    {9, 3, 3, {}},
    {16, 4, 3, Nested({6, 10})},
    {10, 4, 3, Contiguous(2, {1, 2}, {5, 5})},
    {11, 4, 3, {}},
    {7, 3, 3, Nested({3, 4})},
};

// The resolvable search as the shared conformance test drives it, from a
// connected random start.
class ResolvableSubject {
 public:
  using Case = ResolvableCase;
  static std::vector<Case> Cases() { return {std::begin(kCases), std::end(kCases)}; }
  static constexpr double kTolerance = 1e-9;

  explicit ResolvableSubject(const Case& c)
      : search_(ResolvableSizesOf(c.v, c.k, c.r), c.groups), moves_(window_, search_, record_) {
    // BuildGroups comes before the interchanges because each one updates the group layout and
    // counts. The loop ends only at a connected layout, so a case must allow one; a single
    // replicate of several blocks would loop forever.
    search_.RandomStart();
    EXPECT_TRUE(search_.BuildGroups());
    const ResolvableSizes& s = search_.sizes();
    while (!DesignConnected(s.v, s.k, s.b, s.r, search_.Design())) search_.RandomInterchange();
    EXPECT_TRUE(search_.Invert());
  }
  InterchangeMoves& Moves() { return moves_; }
  ResolvableSearch& Search() { return search_; }
  // The walk's pairs: equal blocks p1 <= p2 only, unequal every pair of
  // real plots, over the block pairs of every replicate.
  int64_t MoveCount() const {
    const ResolvableSizes& s = search_.sizes();
    // With k = 3, b = 4 and r = 3 there are 6 block pairs per replicate and 3 * 4 / 2 = 6 position
    // pairs in each, 108 moves in all.
    int64_t count = 0;
    for (int i = 0; i < s.r; ++i)
      for (int b1 = 0; b1 < s.b; ++b1)
        for (int b2 = b1 + 1; b2 < s.b; ++b2)
          count += s.unequal ? int64_t{search_.BlockSizes()[i][b1]} * search_.BlockSizes()[i][b2]
                             : int64_t{s.k} * (s.k + 1) / 2;
    return count;
  }
  std::tuple<int, int, int, int, int> LastMove() const {
    const PlotExchange& m = search_.LastMove();
    return {m.rep, m.place1, m.line1, m.place2, m.line2};
  }
  std::vector<int> Layout() const {
    const ResolvableSizes& s = search_.sizes();
    std::vector<int> cells;
    for (int i = 0; i < s.r; ++i)
      for (int p = 0; p < s.k; ++p)
        for (int j = 0; j < s.b; ++j) cells.push_back(search_.Design()[i][p][j]);
    return cells;
  }
  double KeptCriterion() const { return search_.Total(); }
  double RecomputedCriterion() const {
    // Works on a copy, so the kept figures under test are not refreshed by the check itself.
    ResolvableSearch fresh = search_;
    EXPECT_TRUE(fresh.BuildGroups());
    EXPECT_TRUE(fresh.Invert());
    return fresh.Total();
  }

 private:
  QuietWindow window_;
  ResolvableRecord record_;
  // Mutable because Design() and BlockSizes() are not const, yet the const methods above read
  // through them.
  mutable ResolvableSearch search_;
  // Built from the three members above, so it must stay declared after them.
  ResolvableMoves moves_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Resolvable, InterchangeMovesConformance, ResolvableSubject);

// After many accepted interchanges the kept inverse and its square are
// those of the design rebuilt from scratch.
TEST(ResolvableSearch, KeptMatricesEqualARebuild) {
  for (const ResolvableCase& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.v << "," << c.k << "," << c.r);
    // Seeded for each case, so a case draws the same numbers whatever ran before it.
    Srand(61);
    ResolvableSubject subject(c);
    InterchangeMoves& moves = subject.Moves();
    ResolvableSearch& search = subject.Search();
    int accepted = 0;
    for (int t = 0; t < 500; ++t) {
      double total = 0.0;
      if (moves.Propose(t % 7 == 0, &total) == Proposal::kValid && moves.Accept(total)) ++accepted;
    }
    // Guards against a comparison after hardly any updates. For n = 12, 101 commits also pass the
    // refresh of the square at 48 and 96.
    EXPECT_GT(accepted, 100);
    ResolvableSearch fresh = search;
    ASSERT_TRUE(fresh.Invert());
    const int n = search.sizes().InverseSize();
    ASSERT_NE(search.SquaredInverse(), nullptr);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        ASSERT_NEAR(search.Inverse()[i][j], fresh.Inverse()[i][j], 1e-10);
        // The square gets a tolerance ten times wider than the inverse.
        ASSERT_NEAR(search.SquaredInverse()[i][j], fresh.SquaredInverse()[i][j], 1e-9);
      }
  }
}

}  // namespace
}  // namespace orv
