#include "blocks/resolvable_design.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "frame/numeric/block_design_test_support.h"
#include "frame/numeric/count_services.h"
#include "frame/search/interchange_search.h"
#include "frame/numeric/matrix_services.h"
#include "platform/runtime_random.h"

namespace {

using orv::OwnedCube;
using orv::OwnedRows;
using orv::PlotExchange;
using orv::ResolvableSizes;
using orv::designtest::Table;

std::string Name(int v, int k, int r) {
  return "(" + std::to_string(v) + "," + std::to_string(k) + "," + std::to_string(r) + ")";
}

// A random start of either kind: equal blocks from RandomInitialLayout,
// unequal from UnequalBlockSizes followed by random interchanges.
struct Start {
  ResolvableSizes s;
  OwnedCube<int> design;
  OwnedRows<int> sizes;
};

Start RandomStart(int v, int k, int r) {
  Start st{orv::ResolvableSizesOf(v, k, r), {}, {}};
  const ResolvableSizes& s = st.s;
  st.design.Resize(r, k, s.b);
  st.sizes.Resize(r, s.b);
  if (s.unequal) {
    orv::UnequalBlockSizes(v, s.b, r, st.sizes.rows(), st.design.planes());
    for (int i = 0; i < v; ++i) {
      PlotExchange m;
      orv::DrawUnequalBlockMove(s.b, r, st.sizes.rows(), &m);
      std::swap(st.design[m.rep][m.line1][m.place1], st.design[m.rep][m.line2][m.place2]);
    }
  } else {
    orv::RandomInitialLayout(v, k, s.b, r, st.design.planes());
    for (int i = 0; i < r; ++i)
      for (int j = 0; j < s.b; ++j) st.sizes[i][j] = k;
  }
  return st;
}

// The blocks of all replicates, for the dense efficiency factor.
Table Blocks(Start& st) {
  Table blocks;
  for (int i = 0; i < st.s.r; ++i)
    for (int j = 0; j < st.s.b; ++j) {
      blocks.emplace_back();
      for (int p = 0; p < st.s.k; ++p) blocks.back().push_back(st.design[i][p][j]);
    }
  return blocks;
}

// M + J of the design's own side, and its inverse; false when singular.
bool Information(Start& st, OwnedRows<double>* M) {
  const ResolvableSizes& s = st.s;
  M->Resize(s.InverseSize(), s.InverseSize());
  if (s.unequal)
    orv::BuildTreatmentInformationMatrix(s.v, s.b, s.r, st.sizes.rows(), st.design.planes(), M->rows());
  else
    orv::BuildBlockInformationMatrix(s.v, s.k, s.b, s.r, st.design.planes(), M->rows());
  return orv::GaussJordanInverse(s.InverseSize(), M->rows()) == 0;
}

double ValueOf(const ResolvableSizes& s, OwnedRows<double>& A) {
  const int n = s.InverseSize();
  return orv::EfficiencyFromTrace(0, n, s.unequal ? s.r : s.k, A.rows());
}

double EfficiencyOf(const ResolvableSizes& s, double value) {
  return s.unequal ? (s.v - 1) / value : (s.v - 1) / (value + s.v - s.InverseSize());
}

// The v = 10, k = 4 layout: b' = 3, P = 12, short blocks moving on one
// block per replicate with fillers 10 and 11, every replicate cut from the
// same order.
TEST(ResolvableDesign, UnequalStartLayout) {
  const ResolvableSizes s = orv::ResolvableSizesOf(10, 4, 3);
  EXPECT_TRUE(s.unequal);
  EXPECT_EQ(s.b, 3);
  EXPECT_EQ(s.P, 12);
  orv::Srand(3);
  OwnedCube<int> design(3, 4, 3);
  OwnedRows<int> sizes(3, 3);
  EXPECT_EQ(orv::UnequalBlockSizes(10, 3, 3, sizes.rows(), design.planes()), 4);
  const int expectedSizes[3][3] = {{3, 3, 4}, {4, 3, 3}, {3, 4, 3}};
  const int fillers[3][3] = {{10, 11, -1}, {-1, 10, 11}, {11, -1, 10}};
  std::vector<int> order;
  for (int j = 0; j < 3; ++j)
    for (int p = 0; p < expectedSizes[0][j]; ++p) order.push_back(design[0][p][j]);
  for (int i = 0; i < 3; ++i) {
    int next = 0;
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(sizes[i][j], expectedSizes[i][j]);
      for (int p = 0; p < sizes[i][j]; ++p) EXPECT_EQ(design[i][p][j], order[next++]);
      if (fillers[i][j] >= 0) {
        EXPECT_EQ(design[i][3][j], fillers[i][j]);
      }
    }
  }
  EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 10u);
}

// (12,3,2): N = 2 x 12 x 11 / 2 = 132 and L = 211; (10,4,2) with P = 12 the same.
TEST(ResolvableDesign, TrialCounts) {
  for (int v : {12, 10}) {
    const ResolvableSizes s = orv::ResolvableSizesOf(v, v == 12 ? 3 : 4, 2);
    EXPECT_EQ(orv::InterchangeCount(s), 132);
    EXPECT_EQ(orv::AnnealingTrialCount(0.8, orv::InterchangeCount(s)), 211);
  }
  // 64 bits: v = 4000 in 200 replicates.
  EXPECT_EQ(orv::InterchangeCount(orv::ResolvableSizesOf(4000, 4, 200)), 200LL * 4000 * 3999 / 2);
}

// Equal blocks, k = 3: per block pair only the position pairs p1 <= p2, in
// the order (0,0) (0,1) (0,2) (1,1) (1,2) (2,2), from plot 0 of block 0 with
// plot 0 of block 1 of replicate 0 on, and every block pair b1 < b2.
TEST(ResolvableDesign, EqualBlockWalk) {
  PlotExchange m = orv::WalkStart();
  std::vector<std::pair<int, int>> positions;
  std::set<std::tuple<int, int, int>> blockPairs;
  const int k = 3, b = 3, r = 2, perCycle = r * 3 * 6;
  for (int step = 0; step < perCycle; ++step) {
    orv::StepEqualBlockWalk(k, b, r, &m);
    if (step < 6) {
      EXPECT_EQ(m.rep, 0);
      EXPECT_EQ(m.place1, 0);
      EXPECT_EQ(m.place2, 1);
      positions.push_back({m.line1, m.line2});
    }
    ASSERT_LT(m.place1, m.place2);
    blockPairs.insert({m.rep, m.place1, m.place2});
  }
  const std::vector<std::pair<int, int>> expected = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
  EXPECT_EQ(positions, expected);
  EXPECT_EQ(blockPairs.size(), 6u);
  orv::StepEqualBlockWalk(k, b, r, &m);  // and round again
  EXPECT_EQ(std::make_tuple(m.rep, m.place1, m.place2, m.line1, m.line2),
            std::make_tuple(0, 0, 1, 0, 0));
}

// Unequal blocks: every pair of real plots of different blocks is walked
// once per cycle, fillers never.
TEST(ResolvableDesign, UnequalBlockWalkCoversTheRealPlots) {
  orv::Srand(8);
  Start st = RandomStart(10, 4, 2);
  PlotExchange m = orv::WalkStart();
  std::set<std::tuple<int, int, int, int, int>> seen;
  int pairs = 0;
  for (int i = 0; i < 2; ++i)
    for (int b1 = 0; b1 < 3; ++b1)
      for (int b2 = b1 + 1; b2 < 3; ++b2) pairs += st.sizes[i][b1] * st.sizes[i][b2];
  for (int step = 0; step < pairs; ++step) {
    orv::StepUnequalBlockWalk(3, 2, st.sizes.rows(), &m);
    ASSERT_LT(m.line1, st.sizes[m.rep][m.place1]);
    ASSERT_LT(m.line2, st.sizes[m.rep][m.place2]);
    seen.insert({m.rep, m.place1, m.line1, m.place2, m.line2});
  }
  EXPECT_EQ(static_cast<int>(seen.size()), pairs);
}

// Every interchange of random starts: the evaluated value equals the one
// from the rebuilt inverse, the commit equals the rebuilt inverse, the
// efficiency equals the dense one of the design, and an interchange is
// refused exactly when the rebuilt matrix is singular (a disconnected
// design), or, unequal, when both blocks have one real plot.
// The block-side inverse through the treatment side equals the dense inverse
// of Cb + J (many replicates, n = b r well above v), is refused exactly when
// the design is disconnected, and a poll stops it.
TEST(ResolvableDesign, BlockSideInverseThroughTheTreatmentsEqualsTheDenseOne) {
  struct Case {
    int v, k, r;
  };
  orv::Srand(23);
  int disconnected = 0;
  for (Case c : {Case{6, 2, 8}, Case{6, 3, 5}, Case{8, 2, 2}, Case{12, 4, 9}, Case{4, 2, 7}}) {
    SCOPED_TRACE(Name(c.v, c.k, c.r));
    for (int trial = 0; trial < 3; ++trial) {
      Start st = RandomStart(c.v, c.k, c.r);
      const ResolvableSizes& s = st.s;
      const int n = s.InverseSize();
      OwnedRows<double> dense, A(n, n);
      const bool regular = Information(st, &dense);
      EXPECT_EQ(regular, orv::DesignConnected(s.v, s.k, s.b, s.r, st.design.planes()));
      const int outcome =
          orv::BlockSideInverseThroughTreatments(s.v, s.k, s.b, s.r, st.design.planes(), A.rows());
      ASSERT_EQ(outcome, regular ? 0 : 1);
      if (!regular) {
        ++disconnected;
        continue;
      }
      for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) ASSERT_NEAR(A[x][y], dense[x][y], 1e-11) << x << "," << y;
    }
  }
  EXPECT_GT(disconnected, 0);  // (8, 2, 2) and (4, 2, 7) start disconnected at times
  Start st = RandomStart(12, 4, 9);
  OwnedRows<double> A(st.s.InverseSize(), st.s.InverseSize());
  orv::WorkPoll stop([] { return false; }, 1);
  EXPECT_EQ(orv::BlockSideInverseThroughTreatments(12, 4, 3, 9, st.design.planes(), A.rows(), &stop),
            orv::kInverseInterrupted);
}

TEST(ResolvableDesign, UpdatesEqualRebuiltInversesAndRefuseOnlyDisconnections) {
  struct Case {
    int v, k, r;
  };
  orv::Srand(21);
  int refusals = 0, singular = 0;
  for (Case c : {Case{6, 3, 2}, Case{8, 2, 2}, Case{12, 3, 2}, Case{9, 3, 3}, Case{4, 2, 3},
                 Case{5, 3, 2}, Case{7, 2, 2}, Case{10, 4, 2}, Case{11, 4, 3}, Case{7, 4, 2}}) {
    SCOPED_TRACE(Name(c.v, c.k, c.r));
    for (int trial = 0; trial < 4; ++trial) {
      Start st = RandomStart(c.v, c.k, c.r);
      const ResolvableSizes& s = st.s;
      const int n = s.InverseSize();
      OwnedRows<double> A;
      if (!Information(st, &A)) continue;
      const double value = ValueOf(s, A);
      EXPECT_NEAR(EfficiencyOf(s, value), orv::designtest::BlocksEfficiencyFactor(s.v, Blocks(st)), 1e-10);
      OwnedRows<int> table(s.v, s.r);
      orv::BuildTreatmentBlockTable(s.v, s.k, s.b, s.r, st.design.planes(), table.rows());
      for (int rep = 0; rep < s.r; ++rep)
        for (int b1 = 0; b1 < s.b; ++b1)
          for (int b2 = b1 + 1; b2 < s.b; ++b2)
            for (int p1 = 0; p1 < st.sizes[rep][b1]; ++p1)
              for (int p2 = 0; p2 < st.sizes[rep][b2]; ++p2) {
                const PlotExchange m{rep, p1, b1, p2, b2};
                const int t1 = st.design[rep][p1][b1], t2 = st.design[rep][p2][b2];
                orv::ChangeVector w1, w2;
                double d1 = 0, d2 = 0;
                const bool changes =
                    s.unequal ? orv::TreatmentSideChange(st.design.planes(), st.sizes.rows(), m, &w1, &w2, &d1, &d2)
                              : orv::BlockSideChange(s.r, rep, t1, t2, table.rows(), &w1, &w2, &d1, &d2);
                orv::RankTwoUpdate u;
                double next = value;
                int refused = 1;
                if (changes && s.unequal) {
                  refused = orv::EvaluateRankTwoUpdate(n, A.rows(), orv::MatrixTrace(n, A.rows()), w1, w2, d1,
                                                       d2, s.r, &u, &next);
                } else if (changes) {
                  // The entry-by-entry z equal A w.
                  orv::BlockSideChangeVectors(n, A.rows(), s.r, rep, t1, t2, table.rows(), &u);
                  std::vector<double> z1, z2;
                  orv::ApplyChangeVector(n, A.rows(), w1, &z1);
                  orv::ApplyChangeVector(n, A.rows(), w2, &z2);
                  for (int i = 0; i < n; ++i) {
                    ASSERT_NEAR(u.z1[i], z1[i], 1e-13);
                    ASSERT_NEAR(u.z2[i], z2[i], 1e-13);
                  }
                  refused = orv::CompleteRankTwoUpdate(n, orv::MatrixTrace(n, A.rows()), w1, w2, d1, d2,
                                                       s.k, &u, &next);
                  // The same change on V = [e(B1) - e(B2), u], with B = A^2
                  // and its forms in a few lookups: the forms equal v' A v
                  // and v' B v, and the refusal and the value are the same.
                  orv::ChangeVector v1, v2;
                  ASSERT_TRUE(orv::BlockSideCoupledChange(s.r, rep, t1, t2, table.rows(), &v1, &v2));
                  OwnedRows<double> B(n, n);
                  orv::SquareSymmetric(n, A.rows(), B.rows());
                  double FA[2][2], FB[2][2];
                  orv::BlockSideCoupledForms(A.rows(), B.rows(), s.r, rep, t1, t2, table.rows(), FA, FB);
                  const orv::ChangeVector* v[2] = {&v1, &v2};
                  for (int a = 0; a < 2; ++a)
                    for (int c2 = 0; c2 < 2; ++c2) {
                      ASSERT_NEAR(FA[a][c2], orv::SparseBilinear(A.rows(), *v[a], *v[c2]), 1e-12);
                      ASSERT_NEAR(FB[a][c2], orv::SparseBilinear(B.rows(), *v[a], *v[c2]), 1e-12);
                    }
                  const double Kinv[2][2] = {{0.0, -1.0 * s.r}, {-1.0 * s.r, 0.0}};
                  orv::RankTwoUpdate coupled;
                  double coupledNext = value;
                  const int coupledRefused = orv::CoupledRankTwoUpdateFromForms(
                      n, orv::MatrixTrace(n, A.rows()), FA, FB, Kinv,
                      orv::kSingularCapacitance * 4.0 * (s.r - 1), s.k, &coupled, &coupledNext);
                  ASSERT_EQ(coupledRefused, refused);
                  if (!refused) {
                    ASSERT_NEAR(coupledNext, next, 1e-11);
                    OwnedRows<double> A2 = A, B2 = B;
                    orv::CommitRankTwoUpdateSquared(n, v1, v2, &coupled, A2.rows(), B2.rows());
                    OwnedRows<double> squared(n, n);
                    orv::SquareSymmetric(n, A2.rows(), squared.rows());
                    std::swap(st.design[rep][p1][b1], st.design[rep][p2][b2]);
                    OwnedRows<double> after;
                    ASSERT_TRUE(Information(st, &after));
                    std::swap(st.design[rep][p1][b1], st.design[rep][p2][b2]);
                    for (int i = 0; i < n; ++i)
                      for (int j = 0; j < n; ++j) {
                        ASSERT_NEAR(A2[i][j], after[i][j], 1e-11);
                        ASSERT_NEAR(B2[i][j], squared[i][j], 1e-10);
                      }
                  }
                }
                std::swap(st.design[rep][p1][b1], st.design[rep][p2][b2]);
                OwnedRows<double> rebuilt;
                const bool connected = Information(st, &rebuilt);
                std::swap(st.design[rep][p1][b1], st.design[rep][p2][b2]);
                if (!changes) {
                  EXPECT_TRUE(s.unequal && st.sizes[rep][b1] == 1 && st.sizes[rep][b2] == 1);
                  continue;
                }
                refusals += refused;
                singular += !connected;
                ASSERT_EQ(refused == 1, !connected) << rep << " " << b1 << "," << p1 << " " << b2 << "," << p2;
                if (refused) {
                  EXPECT_EQ(next, value);
                  continue;
                }
                ASSERT_NEAR(next, ValueOf(s, rebuilt), 1e-9);
                if (p1 == 0 && p2 == 0) {  // a commit per block pair
                  OwnedRows<double> committed = A;
                  orv::CommitSpatialSwap(n, u, committed.rows());
                  for (int i = 0; i < n; ++i)
                    for (int j = 0; j < n; ++j) ASSERT_NEAR(committed[i][j], rebuilt[i][j], 1e-11);
                }
              }
    }
  }
  EXPECT_GT(refusals, 0);  // the small cases do disconnect
  EXPECT_EQ(refusals, singular);
}

}  // namespace
