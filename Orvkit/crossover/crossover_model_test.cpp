#include "crossover/crossover_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "crossover/crossover_information.h"
#include "crossover/crossover_inverse.h"
#include "crossover/crossover_residual.h"
#include "crossover/crossover_search.h"
#include "crossover/crossover_start_design.h"
#include "crossover/crossover_test_support.h"
#include "frame/numeric/work_poll.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

using crossovertest::Design;
using Information = crossovertest::DesignInformation;

TEST(CrossoverModel, ShapesAndRequiredRanks) {
  struct Case {
    int model, t, z, groups, q, cells, rank;
  };
  const Case cases[] = {
      {kNoCarryover, 4, 0, 1, 4, 20, 3},   {kAdditive, 4, 0, 2, 8, 20, 6},
      {kInteraction, 4, 0, 3, 24, 20, 18}, {kSelfAdjacency, 4, 0, 3, 12, 20, 10},
      {kProportionality, 4, 0, 1, 4, 20, 3}, {kPlacebo, 4, 1, 2, 7, 20, 6},
      {kNoSelfCarryover, 4, 0, 2, 8, 20, 7}, {kTreatmentDecay, 4, 0, 2, 8, 20, 7},
      {kSecondOrder, 4, 0, 3, 12, 84, 9},
  };
  for (const Case& c : cases) {
    const CrossoverModelShape s = ShapeOfModel(c.model, c.t, c.z);
    EXPECT_EQ(s.groups, c.groups) << c.model;
    EXPECT_EQ(s.parameters, c.q) << c.model;
    EXPECT_EQ(s.cells, c.cells) << c.model;
    EXPECT_EQ(s.requiredRank, c.rank) << c.model;
  }
}

TEST(CrossoverModel, CellCodingOfBothFamilies) {
  const Design d = crossovertest::FromSequences({"1243", "2314"});
  Design copy = d;
  for (bool secondOrder : {false, true}) {
    for (int s = 0; s < 2; ++s) EXPECT_EQ(CellOfUnit(secondOrder, 4, copy.rows(), 0, s), copy.at(0, s));
  }
  // Subject 0: 0, 1, 3, 2. First order: (previous + 1) t + own.
  EXPECT_EQ(CellOfUnit(false, 4, copy.rows(), 1, 0), 1 * 4 + 1);
  EXPECT_EQ(CellOfUnit(false, 4, copy.rows(), 3, 0), 4 * 4 + 2);
  // Second order: ((before previous + 1) t + 1 + previous) t + own.
  EXPECT_EQ(CellOfUnit(true, 4, copy.rows(), 1, 0), 1 * 4 + 1);
  EXPECT_EQ(CellOfUnit(true, 4, copy.rows(), 2, 0), ((0 + 1) * 4 + 1 + 1) * 4 + 3);
  EXPECT_EQ(CellOfUnit(true, 4, copy.rows(), 3, 0), ((1 + 1) * 4 + 1 + 3) * 4 + 2);
}

TEST(CrossoverModel, ProportionalityWithoutProportionIsNoCarryover) {
  CrossoverModel zero, none;
  ASSERT_TRUE(BuildCrossoverModel(kProportionality, 4, 0.0, 0, zero));
  ASSERT_TRUE(BuildCrossoverModel(kNoCarryover, 4, 0.7, 0, none));  // model 0 ignores lambda
  EXPECT_EQ(zero.cells, none.cells);
  EXPECT_EQ(zero.coef, none.coef);
}

TEST(CrossoverModel, InteractionProjectorIsAnOrthogonalProjection) {
  for (int t : {2, 3, 5}) {
    CrossoverModel m;
    ASSERT_TRUE(BuildCrossoverModel(kInteraction, t, 0.0, 0, m));
    const int q = m.shape.parameters;
    double trace = 0.0, worst = 0.0;
    for (int i = 0; i < q; ++i) {
      trace += m.P0[i][i];
      for (int j = 0; j < q; ++j) {
        double square = 0.0;
        for (int k = 0; k < q; ++k) square += m.P0[i][k] * m.P0[k][j];
        worst = std::max({worst, std::fabs(square - m.P0[i][j]), std::fabs(m.P0[i][j] - m.P0[j][i])});
      }
    }
    EXPECT_NEAR(trace, t + 2, 1e-9);  // the t + 2 directions
    EXPECT_LT(worst, 1e-12);
  }
}

TEST(BuildInformationMatrix, WilliamsDesignLeavesTheGroupTotalsInTheNullSpace) {
  for (int correlation : {0, 1, 2}) {
    Information info(kAdditive, 3, crossovertest::Williams3(), 0.0, 0, correlation);
    for (int a = 0; a < 6; ++a) {
      EXPECT_NEAR(info.RowTimes(a, {1, 1, 1, 0, 0, 0}), 0.0, 1e-12);
      EXPECT_NEAR(info.RowTimes(a, {0, 0, 0, 1, 1, 1}), 0.0, 1e-12);
    }
  }
}

TEST(BuildInformationMatrix, TreatmentDecayWithoutSelfFollowing) {
  // Nothing follows itself in a Williams design: model 7's carry-over block
  // is zero, and the entries of C sum to 0 under models 6 and 7.
  for (int kind : {kNoSelfCarryover, kTreatmentDecay}) {
    Information info(kind, 4, crossovertest::Williams4());
    double sum = 0.0;
    for (int a = 0; a < 8; ++a) {
      for (int b = 0; b < 8; ++b) {
        sum += info.C[a][b];
        if (kind == kTreatmentDecay && (a >= 4 || b >= 4)) {
          EXPECT_EQ(info.C[a][b], 0.0);
        }
      }
    }
    EXPECT_NEAR(sum, 0.0, 1e-10);
  }
}

// C built through Q X T equals T'(X'QX)T formed with the Nc x Nc matrix.
TEST(BuildInformationMatrix, EqualsTheCellFormOfTheProduct) {
  for (int kind : {kProportionality, kInteraction, kPlacebo, kSecondOrder}) {
    SCOPED_TRACE(kind);
    const Design d = crossovertest::WithExtraPeriod(crossovertest::Williams3());
    Information info(kind, 3, d, 0.4, 1, 2);
    const int cells = info.model.shape.cells, q = info.model.shape.parameters, N = d.p * d.n;
    std::vector<std::vector<double>> G(size_t(cells), std::vector<double>(size_t(cells), 0.0));
    for (int u = 0; u < N; ++u)
      for (int c = 0; c < cells; ++c) G[info.E[u % d.p][u / d.p]][c] += info.B[u][c];
    for (int a = 0; a < q; ++a) {
      for (int b = 0; b < q; ++b) {
        double expected = 0.0;
        for (int k = 0; k < info.model.count(a); ++k)
          for (int l = 0; l < info.model.count(b); ++l)
            expected += info.model.coef[a][k] * info.model.coef[b][l] *
                        G[info.model.cells[b][l]][info.model.cells[a][k]];
        EXPECT_NEAR(info.C[a][b], expected, 1e-10);
      }
    }
  }
}

// On a connected design (C + P0)^-1 - P0 is the Moore-Penrose inverse.
TEST(ProjectorInverse, EqualsThePseudoInverseOnConnectedDesigns) {
  struct Case {
    int kind, t;
    Design d;
    int placebos;
  };
  const Design w4 = crossovertest::Williams4();
  const Design extra3 = crossovertest::WithExtraPeriod(crossovertest::Williams3());
  const Case cases[] = {
      {kNoCarryover, 4, w4, 0},     {kAdditive, 4, w4, 0},         {kProportionality, 4, w4, 0},
      {kPlacebo, 4, w4, 1},         {kSecondOrder, 4, w4, 0},
      {kSelfAdjacency, 2, crossovertest::FromPeriods({{0, 1, 1, 1}, {1, 1, 0, 0}, {1, 0, 0, 0}}), 0},
      {kInteraction, 3, crossovertest::FromSequences({"1123", "2231", "3312", "1332", "2113", "3221", "1213", "2321", "3132"}), 0},
      {kNoSelfCarryover, 2, crossovertest::FromPeriods({{1, 0, 0, 1}, {0, 1, 1, 0}, {0, 1, 0, 1}}), 0},
      {kTreatmentDecay, 2, crossovertest::FromPeriods({{1, 1, 0, 0}, {0, 1, 0, 1}, {1, 1, 0, 0}}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Information info(c.kind, c.t, c.d, 0.3, c.placebos);
    const int q = info.model.shape.parameters;
    OwnedRows<double> H, pinv;
    Allocate(H, q, q);
    Allocate(pinv, q, q);
    for (int a = 0; a < q; ++a)
      for (int b = 0; b < q; ++b) H[a][b] = pinv[a][b] = info.C[a][b];
    ASSERT_EQ(ProjectorInverse(q, H.rows(), info.model.P0.rows()), 0);
    int rank = 0;
    EXPECT_EQ(EigenPseudoInverse(q, pinv.rows(), info.model.shape.requiredRank, &rank), 0);
    EXPECT_EQ(rank, info.model.shape.requiredRank);
    for (int a = 0; a < q; ++a)
      for (int b = 0; b < q; ++b) EXPECT_NEAR(H[a][b], pinv[a][b], 1e-10);
  }
}

TEST(EigenPseudoInverse, RankDeficientMatrix) {
  // A = u u' + 2 v v' with orthonormal u, v: rank 2, pseudo-inverse u u' + v v'/2.
  const double u[4] = {0.5, 0.5, 0.5, 0.5}, v[4] = {0.5, -0.5, 0.5, -0.5};
  OwnedRows<double> A;
  Allocate(A, 4, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) A[i][j] = u[i] * u[j] + 2.0 * v[i] * v[j];
  int rank = 0;
  EXPECT_EQ(EigenPseudoInverse(4, A.rows(), 99, &rank), 1);
  EXPECT_EQ(rank, 2);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(A[i][j], u[i] * u[j] + 0.5 * v[i] * v[j], 1e-15);
  EXPECT_EQ(InvertInformationMatrix(4, A.rows(), nullptr, 1), 1);  // route 1 asks for rank 99
}

// The set-up steps that build the units-by-units tables (the residual
// products, the information matrix) and the interaction model's projector
// ask their poll every few rows: a poll that goes on leaves every cell bit
// for bit as without one, a poll that stops ends the step at its question
// with false. Each row runs one step on fresh tables and hands back its
// result cells.
TEST(CrossoverSetUp, EachStepAsksItsPollEveryFewRows) {
  // Williams' design for 3 treatments, 20 times over: 360 units.
  Design williams = crossovertest::Williams3();
  Design d(3, 120);
  for (int s = 0; s < d.n; ++s)
    for (int j = 0; j < 3; ++j) d.at(j, s) = williams.at(j, s % williams.n);
  const int N = d.p * d.n, m = d.p + d.n;
  // The period and subject indicators of the units, and a symmetric m x m factor.
  OwnedRows<double> Z, A, V;
  Allocate(Z, N, m);
  Allocate(A, m, m);
  Allocate(V, N, N);
  for (int u = 0; u < N; ++u) {
    Z[u][u % d.p] = 1.0;
    Z[u][d.p + u / d.p] = 1.0;
    for (int k = u - u % d.p; k < u - u % d.p + d.p; ++k) V[u][k] = u == k ? 2.0 : -0.5;
  }
  for (int a = 0; a < m; ++a)
    for (int b = 0; b < m; ++b) A[a][b] = 1.0 / (1 + a + b);
  Information info(kInteraction, 3, d);
  using Cells = std::vector<double>;
  auto cellsOf = [](OwnedRows<double>& table) {
    Cells out;
    for (int i = 0; i < table.rowCount(); ++i) out.insert(out.end(), table[i], table[i] + table.colCount());
    return out;
  };
  struct Case {
    const char* step;
    std::function<bool(WorkPoll*, Cells&)> run;
  };
  const Case cases[] = {
      {"I - Z A Z'",
       [&](WorkPoll* poll, Cells& out) {
         OwnedRows<double> Q(N, N);
         const bool ok = IdentityResidual(N, m, Z.rows(), A.rows(), Q.rows(), poll);
         out = cellsOf(Q);
         return ok;
       }},
      {"V - V T V",
       [&](WorkPoll* poll, Cells& out) {
         OwnedRows<double> T = info.Q;
         const bool ok = PrecisionResidual(N, V.rows(), T.rows(), T.rows(), poll);
         out = cellsOf(T);
         return ok;
       }},
      {"information matrix",
       [&](WorkPoll* poll, Cells& out) {
         OwnedRows<double> B(N, info.model.shape.cells), C(info.model.shape.parameters, info.model.shape.parameters);
         OwnedRows<int> E(d.p, d.n);
         const bool ok = BuildInformationMatrix(info.model, info.index, 3, d.p, d.n, d.rows(), E.rows(),
                                                info.Q.rows(), B.rows(), C.rows(), poll);
         out = cellsOf(C);
         const Cells b = cellsOf(B);
         out.insert(out.end(), b.begin(), b.end());
         return ok;
       }},
      {"interaction model (t = 12)",
       [&](WorkPoll* poll, Cells& out) {
         CrossoverModel model;
         const bool ok = BuildCrossoverModel(kInteraction, 12, 0.0, 0, model, poll);
         out = cellsOf(model.P0);
         return ok;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Cells plain, polled, stopped;
    ASSERT_TRUE(c.run(nullptr, plain));
    WorkPoll goesOn([] { return true; }, 1000);
    ASSERT_TRUE(c.run(&goesOn, polled));
    EXPECT_TRUE(polled == plain);
    EXPECT_GT(goesOn.Polls(), 20);
    int questions = 0;
    WorkPoll stops([&questions] { return ++questions < 3; }, 1000);
    EXPECT_FALSE(c.run(&stops, stopped));
    EXPECT_TRUE(stops.Stopped());
    EXPECT_EQ(questions, 3);
  }
}

// The poll is asked every few rows of the eigen route: a poll that never
// stops leaves the inverse bit for bit as without one, one that stops ends
// the route at its first question.
TEST(EigenPseudoInverse, AsksItsPollEveryFewRows) {
  const int n = 60;
  OwnedRows<double> A, B, C;
  Allocate(A, n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) A[i][j] = (i == j ? n : 0.0) + 1.0 / (1 + i + j);
  B = A;
  C = A;
  int rank = 0;
  EXPECT_EQ(EigenPseudoInverse(n, A.rows(), n, &rank), 0);
  WorkPoll goesOn([] { return true; }, 1000);
  EXPECT_EQ(EigenPseudoInverse(n, B.rows(), n, &rank, nullptr, &goesOn), 0);
  EXPECT_TRUE(A == B);
  EXPECT_GT(goesOn.Polls(), 100);  // about 4 n^3 / 1000 operations

  int questions = 0;
  WorkPoll stops([&questions] { return ++questions < 3; }, 1000);
  EXPECT_EQ(EigenPseudoInverse(n, C.rows(), n, &rank, nullptr, &stops), 1);
  EXPECT_TRUE(stops.Stopped());
  EXPECT_EQ(questions, 3);
}

TEST(Pythag, AvoidsOverflowAndHandlesZeros) {
  EXPECT_EQ(Pythag(0.0, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(Pythag(3.0, -4.0), 5.0);
  EXPECT_DOUBLE_EQ(Pythag(-4.0, 0.0), 4.0);
  EXPECT_DOUBLE_EQ(Pythag(3e200, 4e200), 5e200);
}

TEST(BuildStartDesign, CyclicIgnoresTheReplications) {
  Design d(3, 2);
  OwnedRows<int> subjects, periods;
  Allocate(subjects, 2, 4);
  Allocate(periods, 3, 4);
  const int replication[4] = {9, 0, 0, 0};
  BuildStartDesign(kAdditive, 4, 3, 2, d.rows(), subjects.rows(), periods.rows(), 1, replication);
  EXPECT_EQ(d.cells, (std::vector<int>{0, 3, 1, 0, 2, 1}));  // subjects 0,1,2 and 3,0,1
  EXPECT_EQ(subjects[1][0], 1);
  EXPECT_EQ(subjects[1][1], 1);
  EXPECT_EQ(periods[0][3], 1);
}

// Asked for period balance with p a multiple of t, the cyclic start already
// meets both balance bounds (with p = n = t even it is a Williams square).
TEST(BuildStartDesign, CyclicStartMeetsBothBalanceBounds) {
  struct Case {
    int t, p, n;
  };
  for (const Case& c : {Case{10, 10, 10}, Case{4, 4, 4}, Case{3, 3, 6}, Case{4, 8, 6}, Case{5, 5, 7}, Case{2, 4, 3}}) {
    SCOPED_TRACE(std::to_string(c.t) + " " + std::to_string(c.p) + " " + std::to_string(c.n));
    Design d(c.p, c.n);
    OwnedRows<int> subjects, periods;
    Allocate(subjects, c.n, c.t);
    Allocate(periods, c.p, c.t);
    const std::vector<int> replication(c.t, c.p * c.n / c.t);
    const bool periodBalance = true;
    BuildStartDesign(kAdditive, c.t, c.p, c.n, d.rows(), subjects.rows(), periods.rows(), 1, replication.data(),
                     periodBalance);
    const BalanceBounds bounds = BalanceBoundsOf(c.t, c.p, c.n, 0, d.rows());
    EXPECT_EQ(double(bounds.subject), SquaredCountSum(c.t, c.n, subjects.rows()));
    EXPECT_EQ(double(bounds.period), SquaredCountSum(c.t, c.p, periods.rows()));
    if (c.p == c.t && c.n == c.t && c.t % 2 == 0) {
      // A Williams square: every ordered pair of two treatments once in
      // consecutive periods of a subject.
      std::vector<int> pairs(c.t * c.t, 0);
      for (int s = 0; s < c.n; ++s)
        for (int j = 1; j < c.p; ++j) ++pairs[d.at(j - 1, s) * c.t + d.at(j, s)];
      for (int a = 0; a < c.t; ++a)
        for (int b = 0; b < c.t; ++b) EXPECT_EQ(a == b ? 0 : 1, pairs[a * c.t + b]) << a << " " << b;
    }
  }
}

TEST(BuildStartDesign, DealtAndShuffledKeepsTheReplications) {
  for (int kind : {kAdditive, kInteraction, kSelfAdjacency, kNoSelfCarryover}) {
    Srand(7);
    const int t = 3, p = 4, n = 5;
    const int replication[3] = {6, 7, 7};
    Design d(p, n);
    OwnedRows<int> subjects, periods;
    Allocate(subjects, n, t);
    Allocate(periods, p, t);
    BuildStartDesign(kind, t, p, n, d.rows(), subjects.rows(), periods.rows(), 0, replication);
    std::vector<int> seen(3, 0), fromSubjects(3, 0);
    for (int v : d.cells) seen[v] += 1;
    for (int s = 0; s < n; ++s)
      for (int i = 0; i < t; ++i) fromSubjects[i] += subjects[s][i];
    EXPECT_EQ(seen, (std::vector<int>{6, 7, 7}));
    EXPECT_EQ(fromSubjects, seen);
  }
}

TEST(ForceSelfFollows, MovesTheNextOccurrenceBehindTheFirst) {
  // Treatment 0 (period 0, subject 1) and again at period 2, subject 0: the
  // cell after the first takes it.
  Design d = crossovertest::FromPeriods({{1, 0}, {1, 1}, {0, 1}});
  ForceSelfFollows(1, 3, 2, d.rows());
  EXPECT_EQ(d.cells, (std::vector<int>{1, 0, 1, 0, 1, 1}));
  // A single occurrence: the cell after it is exchanged with period 0, subject 0.
  Design single = crossovertest::FromPeriods({{2, 0}, {1, 1}});
  ForceSelfFollows(1, 2, 2, single.rows());
  EXPECT_EQ(single.cells, (std::vector<int>{1, 0, 1, 2}));
}

}  // namespace
}  // namespace orv
