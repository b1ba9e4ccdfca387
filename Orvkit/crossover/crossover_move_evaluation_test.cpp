#include "crossover/crossover_move_evaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "crossover/crossover_information.h"
#include "crossover/crossover_inverse.h"
#include "crossover/crossover_residual.h"
#include "crossover/crossover_test_support.h"

namespace orv {
namespace {

using crossovertest::Design;

bool AnySelfFollow(Design& d) {
  for (int s = 0; s < d.n; ++s)
    for (int j = 1; j < d.p; ++j)
      if (d.at(j, s) == d.at(j - 1, s)) return true;
  return false;
}

// Whether the entries of the information matrix of d sum to 0.
bool ZeroEntrySum(int kind, int t, const Design& d, int correlation) {
  crossovertest::DesignInformation info(kind, t, d, 0.5, 1, correlation);
  const int q = info.model.shape.parameters;
  double sum = 0.0;
  for (int a = 0; a < q; ++a)
    for (int b = 0; b < q; ++b) sum += info.C[a][b];
  return std::fabs(sum) <= 1e-7;
}

// A design (by default under exponential errors, rho = 0.4) with its matrices
// and the inverse of the projector of its own null space.
struct Search : crossovertest::DesignInformation {
  Design d;
  int t;
  int correlation;
  OwnedRows<double>& H = C;  // C, inverted in place
  CrossoverMoveState st;

  Search(int kind, int t_, Design start, int correlation_ = kExponentialVariance)
      : DesignInformation(kind, t_, start, 0.5, 1, correlation_), d(start), t(t_), correlation(correlation_) {
    const int q = model.shape.parameters;
    st.model = &model;
    st.index = &index;
    st.t = t;
    st.p = d.p;
    st.n = d.n;
    st.D = d.rows();
    st.E = E.rows();
    st.Q = Q.rows();
    st.B = B.rows();
    st.H = H.rows();
    const bool switching = kind == kNoSelfCarryover || kind == kTreatmentDecay;
    st.evaluatorSwitch = switching && ZeroEntrySum(kind, t, d, correlation) ? 1 : 0;
    EXPECT_EQ(0, ProjectorInverse(q, H.rows(), Projector()));
  }
  double** Projector() { return st.evaluatorSwitch ? model.P1.rows() : model.P0.rows(); }

  // H, E and B equal those rebuilt from D.
  void ExpectMatchesRebuild(const char* where) {
    const int q = model.shape.parameters, N = d.p * d.n;
    OwnedRows<double> B2(N, model.shape.cells), C(q, q);
    OwnedRows<int> E2(d.p, d.n);
    ASSERT_TRUE(BuildInformationMatrix(model, index, t, d.p, d.n, d.rows(), E2.rows(), Q.rows(), B2.rows(), C.rows()));
    ASSERT_EQ(0, ProjectorInverse(q, C.rows(), Projector())) << where;
    for (int j = 0; j < d.p; ++j)
      for (int s = 0; s < d.n; ++s) ASSERT_EQ(E2[j][s], E[j][s]) << where;
    for (int k = 0; k < N; ++k)
      for (int c = 0; c < model.shape.cells; ++c) ASSERT_NEAR(B2[k][c], B[k][c], 1e-9) << where;
    for (int a = 0; a < q; ++a)
      for (int b = 0; b < q; ++b) ASSERT_NEAR(C[a][b], H[a][b], 1e-9) << where << " H[" << a << "][" << b << "]";
  }

  int Evaluate(int j1, int s1, int j2, int s2) {
    return IsSecondOrder(model.carryoverModel) ? EvaluateSecondOrderSwap(st, j1, s1, j2, s2)
                                               : EvaluateSwap(st, j1, s1, j2, s2);
  }
  void Undo(int j1, int s1, int j2, int s2, OwnedRows<double>& savedH, int keptSwitch) {
    if (IsSecondOrder(model.carryoverModel))
      CommitSecondOrderSwap(st, j1, s1, j2, s2, savedH.rows());
    else
      CommitSwap(st, j1, s1, j2, s2, savedH.rows(), keptSwitch);
  }
};

Design RandomDesign(int t, int p, int n, std::mt19937& rng) {
  Design d(p, n);
  for (int s = 0; s < n; ++s)
    for (int j = 0; j < p; ++j) d.at(j, s) = static_cast<int>((s + j * (s % 2 ? 1 : t - 1) + rng() % 2) % t);
  return d;
}

struct ChainResult {
  int accepted = 0;
  int rejected = 0;
  int acceptedWithP1 = 0;
};

// Random swaps, each kept when usable and a coin says so, otherwise undone:
// after every kept move the corrected H equals the rebuilt inverse, after
// every undo D, E and H are bit for bit those before the move.
ChainResult RunChain(int kind, int t, const Design& start, int moves, unsigned seed,
                     int correlation = kExponentialVariance) {
  std::mt19937 rng(seed);
  const int p = start.p, n = start.n;
  Search x(kind, t, start, correlation);
  ChainResult out;
  for (int m = 0; m < moves && !::testing::Test::HasFatalFailure(); ++m) {
    const int j1 = rng() % p, s1 = rng() % n, j2 = rng() % p, s2 = rng() % n;
    if (x.d.at(j1, s1) == x.d.at(j2, s2)) continue;
    OwnedRows<double> savedH = x.H, savedB = x.B;
    OwnedRows<int> savedE = x.E;
    const Design savedD = x.d;
    const int keptSwitch = x.st.evaluatorSwitch;
    const int usable = x.Evaluate(j1, s1, j2, s2);
    if (usable && rng() % 4 != 0) {
      ++out.accepted;
      if (x.st.evaluatorSwitch) ++out.acceptedWithP1;
      if (kind == kNoSelfCarryover || kind == kTreatmentDecay) {
        EXPECT_EQ(ZeroEntrySum(kind, t, x.d, x.correlation) ? 1 : 0, x.st.evaluatorSwitch) << "move " << m;
      }
      if (kind == kTreatmentDecay) {
        EXPECT_TRUE(AnySelfFollow(x.d)) << "move " << m;
      }
      x.ExpectMatchesRebuild("after a kept move");
      continue;
    }
    ++out.rejected;
    x.Undo(j1, s1, j2, s2, savedH, keptSwitch);
    EXPECT_EQ(savedD.cells, x.d.cells);
    EXPECT_EQ(keptSwitch, x.st.evaluatorSwitch);
    const int q = x.model.shape.parameters;
    for (int a = 0; a < q; ++a)
      for (int b = 0; b < q; ++b) EXPECT_EQ(savedH[a][b], x.H[a][b]);
    for (int j = 0; j < p; ++j)
      for (int s = 0; s < n; ++s) EXPECT_EQ(savedE[j][s], x.E[j][s]);
    // B is moved back by subtraction: equal up to rounding.
    for (int k = 0; k < p * n; ++k)
      for (int c = 0; c < x.model.shape.cells; ++c) EXPECT_NEAR(savedB[k][c], x.B[k][c], 1e-12);
  }
  return out;
}

TEST(CrossoverMoveEvaluation, ChainedCorrectionsEqualRebuilds) {
  struct Case {
    int kind, t, p, n;
  };
  const Case cases[] = {
      {kNoCarryover, 3, 4, 6}, {kAdditive, 4, 4, 8}, {kInteraction, 3, 4, 9}, {kSelfAdjacency, 3, 4, 9},
      {kProportionality, 3, 4, 6}, {kPlacebo, 3, 4, 6}, {kSecondOrder, 2, 5, 8}, {kSecondOrder, 3, 4, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::mt19937 rng(17u + c.kind);
    const ChainResult r = RunChain(c.kind, c.t, RandomDesign(c.t, c.p, c.n, rng), 300, 17u + c.kind);
    EXPECT_GT(r.accepted, 100);
    EXPECT_GT(r.rejected, 20);
  }
}

// Models 6 and 7 change their null space with the entry sum of C: the switch
// follows the kept design (P1 exactly when the sum is 0), a refused or
// rejected trial restores it, and the chain goes on accepting after a trial
// removed the last self-follow.
TEST(CrossoverMoveEvaluation, SwitchingModelsFollowTheKeptDesign) {
  struct Case {
    int kind, t;
    Design start;  // connected, with self-follows
    bool reachesP1;
  };
  const Case cases[] = {
      // One self-follow (subject 1): a few swaps remove it.
      {kNoSelfCarryover, 3, crossovertest::FromSequences({"113", "231", "312", "321", "132", "223"}), true},
      {kTreatmentDecay, 3, crossovertest::FromSequences({"1123", "2231", "3312", "1233", "2311", "3122"}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const ChainResult r = RunChain(c.kind, c.t, c.start, 400, 5u);
    EXPECT_GT(r.accepted, 100);
    EXPECT_GT(r.rejected, 20);
    if (c.reachesP1) {
      EXPECT_GT(r.acceptedWithP1, 0);
      EXPECT_LT(r.acceptedWithP1, r.accepted);
    } else {
      EXPECT_EQ(0, r.acceptedWithP1);
    }
  }
}

// Under uncorrelated errors a design with self-follows can have a zero entry
// sum, so its inverse takes P1: 2 treatments, subjects BAAB, BAAB, ABBA,
// ABBA. A trial that leaves the zero sum is evaluated on P0 and is usable,
// with the inverse of the rebuilt design; refused, every one of its swaps
// would keep the search in this design for good.
TEST(CrossoverMoveEvaluation, ZeroSumDesignWithSelfFollowsIsLeft) {
  const Design trapped = crossovertest::FromSequences({"BAAB", "BAAB", "ABBA", "ABBA"});
  for (int kind : {kNoSelfCarryover, kTreatmentDecay}) {
    SCOPED_TRACE(kind);
    Search x(kind, 2, trapped, kUncorrelated);
    ASSERT_EQ(1, x.st.evaluatorSwitch);
    int left = 0, usable = 0;
    for (int c1 = 0; c1 < 16; ++c1) {
      for (int c2 = c1 + 1; c2 < 16; ++c2) {
        const int j1 = c1 / 4, s1 = c1 % 4, j2 = c2 / 4, s2 = c2 % 4;
        if (x.d.at(j1, s1) == x.d.at(j2, s2)) continue;
        OwnedRows<double> savedH = x.H;
        const int keptSwitch = x.st.evaluatorSwitch;
        if (x.Evaluate(j1, s1, j2, s2)) {
          ++usable;
          if (x.st.evaluatorSwitch == 0) ++left;
          EXPECT_EQ(ZeroEntrySum(kind, 2, x.d, kUncorrelated) ? 1 : 0, x.st.evaluatorSwitch);
          x.ExpectMatchesRebuild("a trial from the zero-sum design");
        }
        x.Undo(j1, s1, j2, s2, savedH, keptSwitch);
        ASSERT_EQ(trapped.cells, x.d.cells);
        ASSERT_EQ(1, x.st.evaluatorSwitch);
      }
    }
    EXPECT_GT(left, 10);
    EXPECT_GT(usable, 10);
    const ChainResult r = RunChain(kind, 2, trapped, 300, 7u, kUncorrelated);
    EXPECT_GT(r.accepted, 50);
  }
}

// A correction fails when an intermediate recoding passes through a design
// whose null space is larger. Without the rebuild such a trial is refused
// (0) although the trial design is usable, which the rebuild shows (1).
TEST(CrossoverMoveEvaluation, FailedSecondOrderCorrectionWithoutRebuildRefuses) {
  std::mt19937 rng(5);
  const int T = 2, PP = 3, NN = 4;
  Search x(kSecondOrder, T, RandomDesign(T, PP, NN, rng));
  int refusedUsable = 0;
  for (int j1 = 0; j1 < PP; ++j1)
    for (int s1 = 0; s1 < NN; ++s1)
      for (int j2 = 0; j2 < PP; ++j2)
        for (int s2 = 0; s2 < NN; ++s2) {
          if (x.d.at(j1, s1) == x.d.at(j2, s2)) continue;
          int result[2];
          for (int rebuild = 0; rebuild < 2; ++rebuild) {
            OwnedRows<double> savedH = x.H;
            x.st.recomputeAfterFailedUpdate = rebuild;
            result[rebuild] = x.Evaluate(j1, s1, j2, s2);
            x.Undo(j1, s1, j2, s2, savedH, 0);
          }
          if (result[0] == 0 && result[1] == 1) ++refusedUsable;
          EXPECT_LE(result[0], result[1]);
        }
  EXPECT_GT(refusedUsable, 0);
}

TEST(CrossoverMoveEvaluation, SameCellLeavesTheInverseUnchanged) {
  std::mt19937 rng(3);
  Search x(kAdditive, 3, RandomDesign(3, 3, 6, rng));
  const OwnedRows<double> before = x.H;
  const OwnedRows<double> B = x.B;
  const int cell = x.E[1][2];
  EXPECT_EQ(1, UpdateInverseForCellChange(x.st, 1, 2, cell, cell));
  for (int a = 0; a < x.model.shape.parameters; ++a)
    for (int b = 0; b < x.model.shape.parameters; ++b) EXPECT_NEAR(before[a][b], x.H[a][b], 1e-12);
  for (int k = 0; k < 18; ++k)
    for (int c = 0; c < x.model.shape.cells; ++c) EXPECT_NEAR(B[k][c], x.B[k][c], 1e-15);
}

TEST(CrossoverMoveEvaluation, RecodesTheChangedUnitsAndTheirSuccessors) {
  struct Case {
    const char* name;
    int kind, j1, s1, j2, s2;
    long long recoded;
  };
  const Case cases[] = {
      {"last periods: own units only", kAdditive, 3, 0, 3, 1, 2},
      {"first-order: one successor each", kAdditive, 1, 0, 2, 1, 4},
      {"adjacent periods of one subject: the later unit twice", kAdditive, 1, 0, 2, 0, 4},
      {"second-order, period p - 2: two units each", kSecondOrder, 2, 0, 2, 1, 4},
      {"second-order, period 0: three units each", kSecondOrder, 0, 0, 0, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Search x(c.kind, 3, crossovertest::WithExtraPeriod(crossovertest::Williams3()));
    x.st.recodedUnits = 0;
    ASSERT_NE(x.d.at(c.j1, c.s1), x.d.at(c.j2, c.s2));
    EXPECT_EQ(1, x.Evaluate(c.j1, c.s1, c.j2, c.s2));
    EXPECT_EQ(c.recoded, x.st.recodedUnits);
    x.ExpectMatchesRebuild(c.name);
  }
}

}  // namespace
}  // namespace orv
