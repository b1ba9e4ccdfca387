#include "rowcol/rowcol_design.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "frame/numeric/count_services.h"
#include "frame/records/row_tables.h"
#include "frame/search/search_values.h"
#include "rowcol/rowcol_test_support.h"

namespace orv {
namespace {

using IntTable = OwnedRows<int>;

// A random p x c array of v treatments, each r = p c / v times.
IntTable RandomArray(int v, int p, int c, std::mt19937& gen) {
  std::vector<int> plots(p * c);
  for (int n = 0; n < p * c; ++n) plots[n] = n % v;
  std::shuffle(plots.begin(), plots.end(), gen);
  IntTable a(p, c);
  for (int n = 0; n < p * c; ++n) a[n / c][n % c] = plots[n];
  return a;
}

designtest::Table AsTable(IntTable& a) {
  designtest::Table t(a.rowCount(), std::vector<int>(a.colCount()));
  for (int i = 0; i < a.rowCount(); ++i)
    for (int j = 0; j < a.colCount(); ++j) t[i][j] = a[i][j];
  return t;
}

void Concurrences(int v, IntTable& a, IntTable& N_R, IntTable& N_C) {
  RowConcurrenceMatrix(v, a.rowCount(), a.colCount(), N_R.rows(), a.rows());
  ColumnConcurrenceMatrix(v, a.rowCount(), a.colCount(), N_C.rows(), a.rows());
}

void ExpectMoments(const double T[3], const double S[3], const double T2[3], const double S2[3]) {
  for (int s = 0; s < 3; ++s) {
    EXPECT_NEAR(T[s], T2[s], 1e-9 * (1 + std::fabs(T2[s]))) << "trace " << s;
    EXPECT_NEAR(S[s], S2[s], 1e-9 * (1 + std::fabs(S2[s]))) << "squares " << s;
  }
}

// Sizes with binary and non-binary rows and columns (r above p or c).
struct Size {
  int v, p, c;
};
const Size kSizes[] = {{7, 3, 7}, {6, 4, 3}, {4, 4, 4}, {3, 2, 6}, {5, 5, 8}, {10, 4, 5}};

// The exchange's triples equal the moments of the exchanged layout; the
// concurrences are those of the exchanged layout; swapping the plots back
// with ExchangeConcurrences restores the concurrences of the original.
TEST(RowColumnDesign, EvaluatedExchangesEqualRecounts) {
  std::mt19937 gen(3);
  for (Size z : kSizes) {
    SCOPED_TRACE(std::to_string(z.v) + "," + std::to_string(z.p) + "," + std::to_string(z.c));
    IntTable a = RandomArray(z.v, z.p, z.c, gen);
    IntTable N_R(z.v, z.v), N_C(z.v, z.v), R2(z.v, z.v), C2(z.v, z.v);
    Concurrences(z.v, a, N_R, N_C);
    double T[3], S[3];
    ConcurrenceMoments(z.v, z.p, z.c, N_R.rows(), N_C.rows(), T, S);
    for (int move = 0; move < 300; ++move) {
      const int r1 = gen() % z.p, c1 = gen() % z.c, r2 = gen() % z.p, c2 = gen() % z.c;
      const int t1 = a[r1][c1], t2 = a[r2][c2];
      if (t1 == t2) continue;
      const IntTable beforeR(N_R), beforeC(N_C);
      double Tn[3], Sn[3];
      EvaluateInterchange(z.p, z.c, r1, c1, r2, c2, t1, t2, N_R.rows(), N_C.rows(), a.rows(), T, S,
                          Tn, Sn);
      IntTable exchanged(a);
      ApplyInterchange(r1, c1, t1, r2, c2, t2, 0, 0, exchanged.rows(), nullptr);
      Concurrences(z.v, exchanged, R2, C2);
      ASSERT_TRUE(N_R == R2 && N_C == C2) << "move " << move;
      double Tr[3], Sr[3];
      ConcurrenceMoments(z.v, z.p, z.c, R2.rows(), C2.rows(), Tr, Sr);
      ExpectMoments(Tn, Sn, Tr, Sr);

      if (move % 2) {  // rejected: undone by the swapped plots
        ExchangeConcurrences(z.p, z.c, r2, c2, r1, c1, t1, t2, N_R.rows(), N_C.rows(), a.rows());
        ASSERT_TRUE(N_R == beforeR && N_C == beforeC) << "move " << move;
      } else {  // accepted
        ApplyInterchange(r1, c1, t1, r2, c2, t2, 0, 0, a.rows(), nullptr);
        std::copy(Tn, Tn + 3, T);
        std::copy(Sn, Sn + 3, S);
      }
    }
  }
}

// The three efficiencies equal (v - 1) / (r tr C+) from the information
// matrices of the strata.
TEST(RowColumnDesign, StratumEfficienciesEqualTheInformationMatrices) {
  std::mt19937 gen(11);
  for (Size z : kSizes) {
    SCOPED_TRACE(std::to_string(z.v) + "," + std::to_string(z.p) + "," + std::to_string(z.c));
    for (int round = 0; round < 4; ++round) {
      IntTable a = RandomArray(z.v, z.p, z.c, gen);
      const int r = z.p * z.c / z.v;
      IntTable N_R(z.v, z.v), N_C(z.v, z.v);
      Concurrences(z.v, a, N_R, N_C);
      const designtest::Table t = AsTable(a);
      const designtest::Lines rows = designtest::RowsOf(t), columns = designtest::ColumnsOf(t);
      double e = -1.0;
      RowColumnStratumEfficiency(z.v, z.p, z.c, r, 1.0, 1.0, N_R.rows(), N_C.rows(), &e);
      EXPECT_NEAR(e, designtest::StratumEfficiency(z.v, r, rows, columns), 1e-9);
      RowColumnStratumEfficiency(z.v, z.p, z.c, r, 0.0, 1.0, N_R.rows(), N_C.rows(), &e);
      EXPECT_NEAR(e, designtest::StratumEfficiency(z.v, r, {}, columns), 1e-9);
      RowColumnStratumEfficiency(z.v, z.p, z.c, r, 1.0, 0.0, N_R.rows(), N_C.rows(), &e);
      EXPECT_NEAR(e, designtest::StratumEfficiency(z.v, r, rows, {}), 1e-9);
    }
  }
}

// A Latin square is fully efficient in every stratum; rows that each hold
// one treatment leave no row-column information at all.
TEST(RowColumnDesign, KnownEfficiencies) {
  IntTable latin = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
  IntTable N_R(3, 3), N_C(3, 3);
  Concurrences(3, latin, N_R, N_C);
  double e = 0.0;
  RowColumnStratumEfficiency(3, 3, 3, 3, 1.0, 1.0, N_R.rows(), N_C.rows(), &e);
  EXPECT_NEAR(e, 1.0, 1e-12);

  IntTable confounded = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
  Concurrences(3, confounded, N_R, N_C);
  RowColumnStratumEfficiency(3, 3, 3, 3, 1.0, 1.0, N_R.rows(), N_C.rows(), &e);
  EXPECT_EQ(e, 0.0);
}

// The stratum's work table is filled and formed with the poll: a stop at
// any question, the first (the table's fill) included, gives 0 with the
// poll stopped; an unstopped poll gives the unpolled efficiency.
TEST(RowColumnDesign, StratumEfficiencyStopsAtAnyQuestion) {
  std::mt19937 gen(3);
  const int v = 12, p = 4, c = 9, r = 3;
  IntTable a = RandomArray(v, p, c, gen);
  IntTable N_R(v, v), N_C(v, v);
  Concurrences(v, a, N_R, N_C);
  double plain = 0.0, polled = 0.0;
  RowColumnStratumEfficiency(v, p, c, r, 1.0, 1.0, N_R.rows(), N_C.rows(), &plain);
  WorkPoll counting([] { return true; }, 1);
  RowColumnStratumEfficiency(v, p, c, r, 1.0, 1.0, N_R.rows(), N_C.rows(), &polled, &counting);
  EXPECT_EQ(polled, plain);
  EXPECT_GT(plain, 0.0);
  EXPECT_GT(counting.Polls(), v);  // the fill, a question per row, the sweep's
  for (int64_t stopAt = 1; stopAt <= counting.Polls(); ++stopAt) {
    SCOPED_TRACE(stopAt);
    int64_t asked = 0;
    WorkPoll stopping([&] { return ++asked < stopAt; }, 1);
    double e = -1.0;
    RowColumnStratumEfficiency(v, p, c, r, 1.0, 1.0, N_R.rows(), N_C.rows(), &e, &stopping);
    EXPECT_EQ(e, 0.0);
    EXPECT_TRUE(stopping.Stopped());
    EXPECT_EQ(asked, stopAt);
  }
}

// N = n (n - 1) / 2 in 64 bits: at n = 48000 plots the 32-bit product
// overflows. The trial counts built from it stay at least 1.
TEST(RowColumnDesign, PlotPairsAndTrialCountsAtLargeSizes) {
  EXPECT_EQ(PlotPairCount(3, 7), 210);
  EXPECT_EQ(PlotPairCount(4000, 12), int64_t(48000) * 47999 / 2);
  EXPECT_EQ(PlotPairCount(4000, 12), 1151976000);
  const int64_t N = PlotPairCount(4000, 12);
  EXPECT_EQ(DescentOptionsFor(SearchKind::kTwoStageRowColumn, N).steps, 10000);
  DescentResult descent;
  descent.largest = 1.0;
  descent.smallest = 0.01;
  const AnnealingOptions a = AnnealingOptionsFor(SearchKind::kTwoStageRowColumn, descent, N);
  // ln 0.2 / ln(1 - 1/N) is about 1.609 N.
  EXPECT_NEAR(a.trials, 1.6094379 * N, 1e-6 * N);
  EXPECT_GE(a.coldestTrials, 1);
  // Two plots: one pair, still one trial.
  EXPECT_EQ(AnnealingOptionsFor(SearchKind::kTwoStageRowColumn, descent, PlotPairCount(1, 2)).trials, 1);
}

// Every systematic walk visits only pairs of different treatments, within
// one column when asked, and the random draws follow the same rules.
TEST(RowColumnDesign, MovesExchangeDifferentTreatments) {
  IntTable a = {{0, 1, 2, 3}, {1, 1, 3, 0}, {2, 1, 0, 3}};
  for (bool within : {true, false})
    for (bool systematic : {true, false}) {
      SCOPED_TRACE(std::string(within ? "within" : "any") + (systematic ? " walk" : " draw"));
      PlotExchange m;
      for (int n = 0; n < 200; ++n) {
        InterchangeTreatments(within, 3, 4, a.rows(), systematic, &m);
        ASSERT_NE(m.t1, m.t2);
        ASSERT_EQ(m.t1, a[m.line1][m.place1]);
        ASSERT_EQ(m.t2, a[m.line2][m.place2]);
        if (within) {
          ASSERT_EQ(m.place1, m.place2);
          ASSERT_NE(m.place1, 1);  // column 1 holds one treatment only
        }
      }
    }
  // The within-column walk covers every pair of different treatments of
  // each column once per round: 3 pairs in columns 0, 2 and 3.
  PlotExchange m;
  std::vector<std::vector<int>> seen;
  for (int n = 0; n < 9; ++n) {
    InterchangeTreatments(true, 3, 4, a.rows(), true, &m);
    seen.push_back({m.place1, m.line1, m.line2});
  }
  const std::vector<std::vector<int>> expected = {{0, 0, 1}, {0, 0, 2}, {0, 1, 2}, {2, 0, 1}, {2, 0, 2},
                                                  {2, 1, 2}, {3, 0, 1}, {3, 1, 2}, {0, 0, 1}};
  EXPECT_EQ(seen, expected);
}

TEST(RowColumnDesign, ExchangeablePairs) {
  IntTable columnsOfOne = {{0, 1, 2}, {0, 1, 2}};
  EXPECT_FALSE(HasExchangeablePair(2, 3, columnsOfOne.rows(), true));
  EXPECT_TRUE(HasExchangeablePair(2, 3, columnsOfOne.rows(), false));
  IntTable one = {{4, 4}, {4, 4}};
  EXPECT_FALSE(HasExchangeablePair(2, 2, one.rows(), false));
  IntTable mixed = {{0, 1}, {0, 2}};
  EXPECT_TRUE(HasExchangeablePair(2, 2, mixed.rows(), true));
}

}  // namespace
}  // namespace orv
