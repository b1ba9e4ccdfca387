#include "factorial/resolvable_factorial_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "factorial/factorial_search_test_support.h"
#include "factorial/factorial_search.h"
#include "frame/numeric/count_services.h"
#include "frame/numeric/matrix_services.h"
#include "frame/records/row_tables.h"
#include "frame/search/search_values.h"
#include "platform/runtime_random.h"
#include "rowcol/rowcol_design.h"

namespace orv {
namespace {

using Dense = std::vector<std::vector<double>>;

// A random resolvable layout with its moves and column groups.
struct BlockSubject {
  BlockSubject(int v, int k, int c, int r, int ncc, const std::vector<int>& longSizes,
               bool contiguous, uint32_t seed)
      : v(v), k(k), c(c), r(r), layout(r, k, c), moves(v, k, c, r, layout.planes()) {
    Srand(seed);
    RandomInitialLayout(v, k, c, r, layout.planes());
    EXPECT_TRUE(moves.BuildColumnGroups(ncc, longSizes));
    if (contiguous) moves.Columns().Activate(v, ContiguityMinimum(v, k, c, ncc, longSizes));
  }

  // C + J counted from the layout in the test: r on the diagonal, less the
  // concurrences over k, plus 1.
  Dense Information() const {
    Dense C(v, std::vector<double>(v, 1.0));
    for (int x = 0; x < v; ++x) C[x][x] += r;
    for (int i = 0; i < r; ++i)
      for (int j = 0; j < c; ++j)
        for (int p = 0; p < k; ++p)
          for (int q = 0; q < k; ++q)
            C[layout[i][p][j]][layout[i][q][j]] -= 1.0 / k;
    return C;
  }
  // The generalised inverse rebuilt: (C + J)^-1 - J / v^2; false when the
  // layout is not connected.
  bool GeneralisedInverse(Dense* G) const {
    *G = Information();
    return GeneralisedInverseOf(G);
  }
  double RecountedCriterion() {
    ContiguousDirection& d = moves.Columns();
    OwnedCube<int> counts;
    return ContiguityCriterion(v, d.layout, &counts);
  }

  int v, k, c, r;
  OwnedCube<int> layout;
  ResolvableFactorialBlockMoves moves;
};

TEST(ResolvableFactorialBlock, InformationMatrixIsCPlusJ) {
  BlockSubject s(6, 2, 3, 3, 1, {3}, false, 5);
  OwnedRows<double> V(6, 6);
  BuildResolvableInformationMatrix(6, 2, 3, 3, V.rows(), s.layout.planes());
  const Dense C = s.Information();
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 6; ++y) EXPECT_EQ(V[x][y], C[x][y]) << x << "," << y;
}

// N = r k c (k c - 1) / 2 possible interchanges; n = ln 0.2 / ln((N - 1) / N).
TEST(ResolvableFactorialBlock, InterchangeAndTrialCounts) {
  struct Case {
    int k, c, r;
    int64_t N;
    int n;
  };
  for (const Case& t : {Case{2, 3, 2, 30, 47}, Case{3, 4, 2, 132, 211}}) {
    const int64_t N = t.r * PlotPairCount(t.k, t.c);
    EXPECT_EQ(N, t.N);
    FactorialSearchOptions o;
    o.kind = SearchKind::kResolvableFactorialBlock;
    o.moves = N;
    o.ratioTrialCount = true;
    DescentResult none;
    none.largest = 10.0;
    none.smallest = 0.0001;
    EXPECT_EQ(FactorialAnnealingOptions(o, none).trials, t.n);
  }
}

TEST(ResolvableFactorialBlock, ColumnGroupBoundsAndSizes) {
  // One long group of 3 replicates: one full group of 2 blocks (each
  // treatment twice) and one of 1 block (once): 6 (4 + 1).
  EXPECT_EQ(ContiguityMinimum(6, 2, 3, 2, {3}), 30.0);
  EXPECT_EQ(ContiguityMinimum(6, 2, 3, 2, {2}), 16.0);
  // ncc >= c: one group of every block, each treatment n_g times.
  EXPECT_EQ(ContiguityMinimum(6, 2, 3, 3, {2, 1}), 6.0 * 4 + 6.0 * 1);
  BlockSubject s(14, 2, 7, 2, 3, {2}, true, 3);
  EXPECT_EQ(s.moves.Columns().layout.groupSizes, (std::vector<int>{3, 3, 1}));
}

// The descent's walk starts at positions 0 and 2 of block 0; whatever k,
// its first proposal is plot 0 of block 0 against plot 0 of block 1.
TEST(ResolvableFactorialBlock, FirstDescentProposal) {
  for (int k : {2, 3, 5}) {
    BlockSubject s(4 * k, k, 4, 2, 1, {2}, false, 9);
    s.moves.StartDescentWalk();
    s.moves.InterchangeTreatments(true);
    const PlotExchange& m = s.moves.Move();
    EXPECT_EQ((std::vector<int>{m.rep, m.line1, m.place1, m.line2, m.place2}),
              (std::vector<int>{0, 0, 0, 0, 1}))
        << k;
  }
}

TEST(ResolvableFactorialBlock, ExchangeWithinOneColumnGroupLeavesTheCriterion) {
  BlockSubject s(6, 2, 3, 3, 2, {3}, true, 11);
  s.moves.ResetCounters();
  for (int i = 0; i < 200; ++i) {
    s.moves.InterchangeTreatments(i % 2 == 0);
    const PlotExchange& m = s.moves.Move();
    if (m.place1 / 2 == m.place2 / 2) {
      EXPECT_EQ(s.moves.Columns().delta, 0.0);
    }
  }
}

// Accepted random exchanges: the alpha/beta update equals the generalised
// inverse rebuilt from the layout, the criterion its recount, and every
// replicate stays a permutation of the treatments.
TEST(ResolvableFactorialBlock, UpdatesEqualRebuilds) {
  struct Case {
    int v, k, c, r, ncc;
    std::vector<int> longSizes;
  };
  const Case cases[] = {{6, 2, 3, 3, 2, {3}}, {12, 3, 4, 3, 3, {2, 1}}, {20, 4, 5, 2, 2, {1, 1}},
                        {14, 2, 7, 3, 3, {3}}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.v);
    for (uint32_t seed = 1; seed < 20; ++seed) {
      BlockSubject s(t.v, t.k, t.c, t.r, t.ncc, t.longSizes, true, seed);
      Dense G;
      if (!s.GeneralisedInverse(&G)) continue;
      OwnedRows<double> V(t.v, t.v), Vc(t.v, t.v);
      for (int x = 0; x < t.v; ++x)
        for (int y = 0; y < t.v; ++y) V[x][y] = G[x][y];
      int accepted = 0;
      for (int step = 0; step < 60; ++step) {
        s.moves.InterchangeTreatments(false);
        if (!s.moves.EvaluateInterchange(V.rows(), Vc.rows())) continue;
        CopySquareMatrix(t.v, Vc.rows(), V.rows());
        s.moves.ApplyInterchange();
        ++accepted;
        ASSERT_TRUE(s.GeneralisedInverse(&G));
        for (int x = 0; x < t.v; ++x)
          for (int y = 0; y < t.v; ++y) ASSERT_NEAR(V[x][y], G[x][y], 1e-9);
        ASSERT_EQ(s.moves.Columns().criterion, s.RecountedCriterion());
      }
      EXPECT_GT(accepted, 0);
      for (int i = 0; i < t.r; ++i) {
        std::vector<int> seen;
        for (int p = 0; p < t.k; ++p)
          for (int j = 0; j < t.c; ++j) seen.push_back(s.layout[i][p][j]);
        std::sort(seen.begin(), seen.end());
        for (int x = 0; x < t.v; ++x) EXPECT_EQ(seen[x], x);
      }
    }
  }
}

// An exchange that disconnects the design is refused: two replicates of
// two blocks of 2, where swapping makes both replicates' blocks equal.
TEST(ResolvableFactorialBlock, DisconnectingExchangeIsRefused) {
  OwnedCube<int> layout(2, 2, 2);
  const int design[2][2][2] = {{{0, 2}, {1, 3}}, {{0, 1}, {2, 3}}};
  for (int i = 0; i < 2; ++i)
    for (int p = 0; p < 2; ++p)
      for (int j = 0; j < 2; ++j) layout[i][p][j] = design[i][p][j];
  OwnedRows<double> V(4, 4), Vc(4, 4);
  BuildResolvableInformationMatrix(4, 2, 2, 2, V.rows(), layout.planes());
  ASSERT_EQ(GaussJordanInverse(4, V.rows()), 0);
  RankTwoUpdate work;
  // Replicate 1: blocks {0, 2} and {1, 3}; exchanging 2 and 1 makes them
  // {0, 1} and {2, 3}, the blocks of replicate 0.
  PlotExchange m{1, 1, 0, 0, 1};
  EXPECT_FALSE(EvaluateResolvableBlockInterchange(4, 2, m, layout.planes(), V.rows(), Vc.rows(), &work));
}

}  // namespace
}  // namespace orv
