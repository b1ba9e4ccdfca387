#include "blocks/nonres_block_design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "blocks/block_services.h"
#include "frame/numeric/count_services.h"
#include "frame/numeric/matrix_services.h"
#include "frame/records/test_tables.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

using testing::DoubleTable;
using testing::IntTable;

struct Sizes {
  int v, k, b, r;
};

// (C + J)^-1 of the layout rebuilt from scratch; false when singular.
bool RebuiltInverse(const Sizes& s, IntTable& layout, DoubleTable* M) {
  BuildConcurrenceMatrix(s.v, s.k, s.b, s.r, M->rows(), layout.rows());
  return GaussJordanInverse(s.v, M->rows()) == 0;
}

// A connected random layout: random permutation rounds, then random
// interchanges until C + J is non-singular.
IntTable ConnectedLayout(const Sizes& s, uint32_t seed, DoubleTable* M) {
  IntTable layout(s.k, s.b);
  Srand(seed);
  RandomPermutationLayout(s.v, s.k, s.b, layout.rows());
  DoubleTable N(s.v, s.b);
  BuildIncidenceMatrix(s.v, s.k, s.b, layout.rows(), N.rows());
  while (!RebuiltInverse(s, layout, M)) {
    PlotExchange m;
    InterchangeTreatments(s.k, s.b, layout.rows(), nullptr, false, &m);
    ApplyInterchange(m, layout.rows(), nullptr, N.rows());
  }
  return layout;
}

// The update denominator of the change written as -a0 u0 u0' - a1 u1 u1'
// (InterchangeVector): det(L^-1 - U' M U) over the vectors used, or its
// scalar for one vector; 0 for no vector. M is the current inverse.
double ScaledDenominator(const Sizes& s, IntTable& layout, const PlotExchange& m, double** M,
                         int* used) {
  DoubleTable N(s.v, s.b), U(s.v, 2);
  BuildIncidenceMatrix(s.v, s.k, s.b, layout.rows(), N.rows());
  double a[2];
  int t1 = 0, t2 = 0;
  InterchangeVector(s.v, s.k, m.line1, m.line2, m.place1, m.place2, layout.rows(), a, U.rows(), &t1,
                    &t2, N.rows(), used);
  std::vector<int> columns;
  for (int e = 0; e < 2; ++e)
    if (std::fabs(a[e]) > 1e-7) columns.push_back(e);
  double F[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  for (size_t x = 0; x < columns.size(); ++x)
    for (size_t y = 0; y < columns.size(); ++y) {
      double sum = 0.0;
      for (int i = 0; i < s.v; ++i)
        for (int j = 0; j < s.v; ++j) sum += U[i][columns[x]] * M[i][j] * U[j][columns[y]];
      F[x][y] = (x == y ? 1.0 / a[columns[x]] : 0.0) - sum;
    }
  if (columns.size() == 2) return F[0][0] * F[1][1] - F[0][1] * F[1][0];
  return columns.size() == 1 ? F[0][0] : 0.0;
}

// The strongest check of the search: on random walks through connected
// designs, every evaluated T equals r (trace((C' + J)^-1) - 1/v) of the
// rebuilt design, every update leaves M equal to the rebuilt inverse, and a
// move is refused exactly when it would disconnect the design. Rank one and
// rank two, binary and non-binary layouts; sparse designs (k = 2, r = 2)
// give many disconnecting moves.
TEST(NonResBlockDesign, UpdatesEqualARebuiltInverseAndRefusalsDisconnect) {
  const Sizes cases[] = {{7, 3, 7, 3}, {3, 4, 3, 4}, {6, 4, 6, 4}, {10, 2, 10, 2},
                         {8, 2, 8, 2},  {12, 3, 8, 2}, {5, 7, 5, 7}, {9, 3, 6, 2}};
  int rankOne = 0, rankTwo = 0, refused = 0;
  for (const Sizes& s : cases) {
    SCOPED_TRACE(::testing::Message() << s.v << "," << s.k << "," << s.b << "," << s.r);
    BlockInverse inverse(s.v, s.b);
    DoubleTable rebuilt(s.v, s.v), N(s.v, s.b);
    IntTable layout = ConnectedLayout(s, 31 + s.v * 7 + s.k, &inverse.M);
    inverse.Refresh(s.v, s.k, s.b, layout.rows());
    BuildIncidenceMatrix(s.v, s.k, s.b, layout.rows(), N.rows());
    InterchangeWork work;
    for (int step = 0; step < 150; ++step) {
      PlotExchange m;
      InterchangeTreatments(s.k, s.b, layout.rows(), nullptr, false, &m);
      double value = 0.0;
      const bool allowed =
          EvaluateInterchange(s.v, s.k, s.r, m, layout.rows(), N.rows(), inverse, &work, &value);
      // The refusal is that of the denominator of the scaled vectors at 0.01,
      // and the rank that of the vectors used.
      int used = 0;
      const double denominator = ScaledDenominator(s, layout, m, inverse.M.rows(), &used);
      EXPECT_EQ(allowed, used > 0 && std::fabs(denominator) > 0.01) << "step " << step;
      if (allowed) {
        EXPECT_EQ(work.rank, used) << "step " << step;
      }
      IntTable moved(layout);
      DoubleTable movedN(N);
      ApplyInterchange(m, moved.rows(), nullptr, movedN.rows());
      const bool connected = RebuiltInverse(s, moved, &rebuilt);
      if (!allowed) {
        // A refused move whose exchange leaves C unchanged is harmless;
        // every other refusal disconnects.
        const bool nullChange = work.nullChange;
        EXPECT_FALSE(connected && !nullChange) << "step " << step;
        refused += nullChange ? 0 : 1;
        continue;
      }
      ASSERT_TRUE(connected) << "step " << step;
      EXPECT_NEAR(value, EfficiencyFromTrace(0, s.v, s.r, rebuilt.rows()), 1e-10);
      (work.rank == 2 ? rankTwo : rankOne) += 1;
      UpdateInverse(s.v, s.k, s.b, layout.rows(), N.rows(), &work, &inverse);
      ApplyInterchange(m, layout.rows(), nullptr, N.rows());
      // M is the rebuilt inverse, Q = M M and the trace that of M.
      DoubleTable squared(s.v, s.v);
      IndexedProduct(rebuilt.rows(), rebuilt.rows(), squared.rows(), s.v, s.v, s.v);
      double trace = 0.0;
      for (int i = 0; i < s.v; ++i) {
        trace += rebuilt[i][i];
        for (int j = 0; j < s.v; ++j) {
          ASSERT_NEAR(inverse.M[i][j], rebuilt[i][j], 1e-10) << "step " << step;
          ASSERT_NEAR(inverse.Q[i][j], squared[i][j], 1e-9) << "step " << step;
          ASSERT_EQ(inverse.M[i][j], inverse.M[j][i]);
          ASSERT_EQ(inverse.Q[i][j], inverse.Q[j][i]);
        }
      }
      ASSERT_NEAR(inverse.trace, trace, 1e-10);
      // M N and Q N follow the move too.
      for (int t = 0; t < s.v; ++t)
        for (int j = 0; j < s.b; ++j) {
          double mn = 0.0, qn = 0.0;
          for (int u = 0; u < s.v; ++u) {
            mn += rebuilt[t][u] * N[u][j];
            qn += squared[t][u] * N[u][j];
          }
          ASSERT_NEAR(inverse.MN[t][j], mn, 1e-9) << "step " << step;
          ASSERT_NEAR(inverse.QN[t][j], qn, 1e-8) << "step " << step;
        }
      // So do N' M N, N' Q N and N' N.
      for (int i = 0; i < s.b; ++i)
        for (int j = 0; j < s.b; ++j) {
          double nmn = 0.0, nqn = 0.0, nn = 0.0;
          for (int t = 0; t < s.v; ++t) {
            nmn += N[t][i] * inverse.MN[t][j];
            nqn += N[t][i] * inverse.QN[t][j];
            nn += N[t][i] * N[t][j];
          }
          ASSERT_NEAR(inverse.NMN[i][j], nmn, 1e-9) << "step " << step;
          ASSERT_NEAR(inverse.NQN[i][j], nqn, 1e-8) << "step " << step;
          ASSERT_EQ(inverse.NN[i][j], nn) << "step " << step;
        }
    }
  }
  EXPECT_GT(rankTwo, 500);
  EXPECT_GT(rankOne, 20);
  EXPECT_GT(refused, 100);
}

// The tables and the refresh of the products kept beside M ask their poll
// as they go: a stop at any question ends the fill or the refresh there
// (false), and an unstopped poll leaves the products of an unpolled refresh.
TEST(NonResBlockDesign, TablesAndRefreshStopAtAnyQuestion) {
  const Sizes s{12, 3, 8, 2};
  DoubleTable M(s.v, s.v);
  IntTable layout = ConnectedLayout(s, 5, &M);
  BlockInverse plain(s.v, s.b);
  plain.M = M;
  ASSERT_TRUE(plain.Refresh(s.v, s.k, s.b, layout.rows()));
  WorkPoll counting([] { return true; }, 1);
  BlockInverse polled;
  ASSERT_TRUE(polled.Resize(s.v, s.b, &counting));
  const int64_t fillQuestions = counting.Polls();
  EXPECT_EQ(fillQuestions, 7);  // one slice per table
  polled.M = M;
  ASSERT_TRUE(polled.Refresh(s.v, s.k, s.b, layout.rows(), &counting));
  const int64_t questions = counting.Polls();
  EXPECT_GT(questions - fillQuestions, 2 * s.v + 3 * s.b);  // a question per row of the products
  EXPECT_TRUE(polled.Q == plain.Q && polled.MN == plain.MN && polled.QN == plain.QN &&
              polled.NMN == plain.NMN && polled.NQN == plain.NQN && polled.NN == plain.NN);
  EXPECT_EQ(polled.trace, plain.trace);
  for (int64_t stopAt = 1; stopAt <= questions; ++stopAt) {
    SCOPED_TRACE(stopAt);
    int64_t asked = 0;
    WorkPoll stopping([&] { return ++asked < stopAt; }, 1);
    BlockInverse inverse;
    bool done = inverse.Resize(s.v, s.b, &stopping);
    EXPECT_EQ(done, stopAt > fillQuestions);
    if (done) {
      inverse.M = M;
      done = inverse.Refresh(s.v, s.k, s.b, layout.rows(), &stopping);
    }
    EXPECT_FALSE(done);
    EXPECT_EQ(asked, stopAt);
  }
}

// Whatever the layout (repeated treatments within and across blocks), no
// move pairs two plots of one block or two plots of one treatment.
TEST(NonResBlockDesign, MovesPairDifferentBlocksAndTreatments) {
  IntTable layout = {{0, 0, 1, 2}, {0, 1, 1, 2}, {1, 2, 0, 2}};
  IntTable groups = {{0, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}};
  Srand(5);
  for (bool systematic : {false, true}) {
    PlotExchange m = DescentWalkStart();
    for (int i = 0; i < 500; ++i) {
      InterchangeTreatments(3, 4, layout.rows(), groups.rows(), systematic, &m);
      ASSERT_NE(m.place1, m.place2);
      ASSERT_NE(m.t1, m.t2);
      ASSERT_EQ(m.t1, layout[m.line1][m.place1]);
      ASSERT_EQ(m.t2, layout[m.line2][m.place2]);
      ASSERT_EQ(m.g1, groups[m.line1][m.place1]);
      ASSERT_EQ(m.g2, groups[m.line2][m.place2]);
    }
  }
}

// One cycle of the systematic walk visits each qualifying pair of plots with
// place1 < place2 and line2 >= line1 exactly once, and no other.
TEST(NonResBlockDesign, SystematicWalkVisitsUpperPositionPairs) {
  const int k = 3, b = 4;
  IntTable layout = {{0, 3, 6, 9}, {1, 4, 7, 10}, {2, 5, 8, 11}};
  std::set<std::tuple<int, int, int, int>> expected;
  for (int b1 = 0; b1 < b; ++b1)
    for (int b2 = b1 + 1; b2 < b; ++b2)
      for (int p1 = 0; p1 < k; ++p1)
        for (int p2 = p1; p2 < k; ++p2) expected.insert({p1, b1, p2, b2});
  PlotExchange m;
  std::set<std::tuple<int, int, int, int>> visited;
  for (size_t i = 0; i < expected.size(); ++i) {
    InterchangeTreatments(k, b, layout.rows(), nullptr, true, &m);
    visited.insert({m.line1, m.place1, m.line2, m.place2});
  }
  EXPECT_EQ(visited, expected);
}

TEST(NonResBlockDesign, PlotPairsIn64Bits) {
  EXPECT_EQ(BlockPlotPairs(3, 7), 210);  // (7, 3, 3): N = 210
  EXPECT_EQ(BlockPlotPairs(2, 24000), int64_t(48000) * 47999 / 2);  // v = 4000, r = 12
}

// With more than 32767 blocks the random move still reaches the last ones.
TEST(NonResBlockDesign, RandomMovesReachEveryBlock) {
  const int k = 2, b = 40000;
  IntTable layout(k, b);
  for (int j = 0; j < b; ++j) {
    layout[0][j] = j % 7;
    layout[1][j] = (j + 3) % 7;
  }
  Srand(77);
  int highest = 0;
  PlotExchange m;
  for (int i = 0; i < 200; ++i) {
    InterchangeTreatments(k, b, layout.rows(), nullptr, false, &m);
    highest = std::max({highest, m.place1, m.place2});
  }
  EXPECT_GT(highest, 32767);
}

}  // namespace
}  // namespace orv
