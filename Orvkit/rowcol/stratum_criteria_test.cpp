#include "rowcol/stratum_criteria.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "frame/records/row_tables.h"
#include "rowcol/rowcol_test_support.h"

namespace orv {
namespace {

using designtest::Lines;

// A resolvable row-column design with its tables, built from scratch.
struct Resolvable {
  Resolvable(int v_, int k_, int s_, int r_)
      : v(v_), k(k_), s(s_), r(r_), design(r_, k_, s_), t(v_, k_, s_, r_) {}

  void Build() {
    BuildPositionIndex(r, k, s, design.planes(), t.index.planes());
    BuildCrossTables(v, k, s, r, t.pairs, t.index.planes(), t.RR.planes(), t.CR.planes(), t.RC.planes(),
                     t.CC.planes());
    BuildStratumMatrix(k, s, r, t.Matrix(), t.RR.planes(), t.CR.planes(), t.RC.planes(), t.CC.planes());
  }
  void Criteria(double out[3]) {
    ComputeStratumCriteria(v, k, s, r, t.pairs, t.RR.planes(), t.CR.planes(), t.RC.planes(), t.CC.planes(),
                           out);
  }
  void Efficiencies(double out[3]) { ExactStratumEfficiencies(t, v, k, s, r, design.planes(), out); }

  // Rows and columns within replicates, as lines for the dense oracle.
  Lines Rows() {
    Lines lines;
    for (int i = 0; i < r; ++i)
      for (int a = 0; a < k; ++a) lines.emplace_back(design[i][a], design[i][a] + s);
    return lines;
  }
  Lines Columns() {
    Lines lines;
    for (int i = 0; i < r; ++i)
      for (int d = 0; d < s; ++d) {
        lines.emplace_back();
        for (int a = 0; a < k; ++a) lines.back().push_back(design[i][a][d]);
      }
    return lines;
  }

  // The design with t1 and t2 exchanged in replicate i.
  void Exchange(int i, int t1, int t2) {
    for (int a = 0; a < k; ++a)
      for (int d = 0; d < s; ++d) {
        int& cell = design[i][a][d];
        cell = cell == t1 ? t2 : cell == t2 ? t1 : cell;
      }
  }

  int v, k, s, r;
  OwnedCube<int> design;
  StratumTables t;
};

Resolvable FromRows(int k, int s, const std::vector<std::vector<int>>& replicates) {
  Resolvable d(k * s, k, s, static_cast<int>(replicates.size()));
  for (int i = 0; i < d.r; ++i)
    for (int a = 0; a < k; ++a)
      for (int c = 0; c < s; ++c) d.design[i][a][c] = replicates[i][a * s + c];
  d.Build();
  return d;
}

Resolvable RandomDesign(int k, int s, int r, std::mt19937& gen) {
  Resolvable d(k * s, k, s, r);
  std::vector<int> order(k * s);
  for (int i = 0; i < r; ++i) {
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), gen);
    for (int p = 0; p < k * s; ++p) d.design[i][p / s][p % s] = order[p];
  }
  d.Build();
  return d;
}

// Known values: the criteria are k^2 s^2 tr of the squared scaled
// concurrence matrices, the efficiencies the harmonic means of the canonical
// efficiency factors (both recomputed independently below as well).
TEST(StratumCriteria, WorkedExamples) {
  struct Case {
    int k, s;
    std::vector<std::vector<int>> replicates;  // row by row
    double criteria[3], efficiencies[3];
  };
  const Case cases[] = {
      {2, 3, {{0, 1, 2, 3, 4, 5}, {0, 4, 2, 5, 1, 3}, {3, 1, 5, 2, 0, 4}},
       {1936, 720, 520}, {0.308582, 0.409836, 0.620155}},
      {3, 3, {{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 4, 8, 5, 6, 1, 7, 2, 3}, {0, 5, 7, 8, 1, 3, 4, 6, 2}},
       {4536, 1215, 1215}, {0.444444, 0.727273, 0.727273}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.k) + "x" + std::to_string(c.s));
    Resolvable d = FromRows(c.k, c.s, c.replicates);
    double criteria[3], e[3];
    d.Criteria(criteria);
    d.Efficiencies(e);
    for (int x = 0; x < 3; ++x) {
      EXPECT_DOUBLE_EQ(criteria[x], c.criteria[x]) << "criterion " << x;
      EXPECT_NEAR(e[x], c.efficiencies[x], 5e-7) << "stratum " << x;
    }
  }
}

// The exact efficiencies equal (v - 1) / (r tr C+) from the information
// matrices of the three strata, on random designs of every small size.
TEST(StratumCriteria, EfficienciesEqualTheInformationMatrices) {
  std::mt19937 gen(17);
  for (int r = 2; r <= 6; ++r)
    for (int k = 2; k <= 5; ++k)
      for (int s = 2; s <= 5; ++s) {
        SCOPED_TRACE("r=" + std::to_string(r) + " k=" + std::to_string(k) + " s=" + std::to_string(s));
        Resolvable d = RandomDesign(k, s, r, gen);
        double e[3];
        d.Efficiencies(e);
        const Lines rows = d.Rows(), columns = d.Columns();
        EXPECT_NEAR(e[0], designtest::StratumEfficiency(d.v, r, rows, columns), 1e-9);
        EXPECT_NEAR(e[1], designtest::StratumEfficiency(d.v, r, {}, columns), 1e-9);
        EXPECT_NEAR(e[2], designtest::StratumEfficiency(d.v, r, rows, {}), 1e-9);
      }
}

// Random exchanges: the O(r) change equals the criteria recomputed after the
// update; the updated tables, M and index equal those built from scratch;
// an exchange within a row leaves RR and c[2], one within a column CC and
// c[1] unchanged.
TEST(StratumCriteria, IncrementalChangesEqualRebuilds) {
  std::mt19937 gen(5);
  struct Size {
    int k, s, r;
  };
  for (Size z : {Size{2, 3, 3}, Size{3, 3, 4}, Size{4, 2, 2}, Size{3, 5, 5}, Size{5, 4, 3}}) {
    SCOPED_TRACE(std::to_string(z.k) + "," + std::to_string(z.s) + "," + std::to_string(z.r));
    Resolvable d = RandomDesign(z.k, z.s, z.r, gen);
    double current[3];
    d.Criteria(current);
    for (int move = 0; move < 200; ++move) {
      const int i = static_cast<int>(gen() % z.r);
      const int t1 = static_cast<int>(gen() % d.v);
      int t2 = static_cast<int>(gen() % (d.v - 1));
      if (t2 >= t1) ++t2;
      const int* at1 = d.t.index[t1][i];
      const int* at2 = d.t.index[t2][i];
      const bool sameRow = at1[0] == at2[0], sameColumn = at1[1] == at2[1];

      double proposed[3];
      StratumCriteriaChange(d.v, z.r, z.k, z.s, i, t1, t2, d.t.index.planes(), d.t.RR.planes(),
                            d.t.CR.planes(), d.t.RC.planes(), d.t.CC.planes(), current, proposed);
      const OwnedCube<int> RR(d.t.RR), CC(d.t.CC);
      UpdateStratumTables(z.k, z.s, z.r, i, t1, t2, d.t.index.planes(), d.t.RR.planes(), d.t.CR.planes(),
                          d.t.RC.planes(), d.t.CC.planes(), d.t.Matrix());
      double recount[3];
      d.Criteria(recount);
      for (int x = 0; x < 3; ++x) ASSERT_EQ(proposed[x], recount[x]) << "move " << move;
      if (sameRow) {
        EXPECT_TRUE(d.t.RR == RR);
        EXPECT_EQ(proposed[2], current[2]);
      }
      if (sameColumn) {
        EXPECT_TRUE(d.t.CC == CC);
        EXPECT_EQ(proposed[1], current[1]);
      }
      std::copy(proposed, proposed + 3, current);

      // The same design built from scratch.
      d.Exchange(i, t1, t2);
      Resolvable fresh(d.v, z.k, z.s, z.r);
      for (int rep = 0; rep < z.r; ++rep)
        for (int a = 0; a < z.k; ++a)
          std::copy(d.design[rep][a], d.design[rep][a] + z.s, fresh.design[rep][a]);
      fresh.Build();
      ASSERT_TRUE(fresh.t.index == d.t.index) << "move " << move;
      ASSERT_TRUE(fresh.t.RR == d.t.RR && fresh.t.CR == d.t.CR && fresh.t.RC == d.t.RC &&
                  fresh.t.CC == d.t.CC)
          << "move " << move;
      const int m = d.t.M.rowCount();
      for (int x = 0; x < m; ++x)
        for (int y = x; y < m; ++y) ASSERT_EQ(fresh.t.M[x][y], d.t.M[x][y]) << x << "," << y;
    }
  }
}

// The two forms of the exact efficiency factors agree, whichever the tables
// would choose: M of the lines within replicates, and the v x v treatment
// information matrices; and the tables choose the smaller.
TEST(StratumCriteria, TreatmentFormEqualsStratumMatrix) {
  std::mt19937 gen(23);
  struct Size {
    int k, s, r;
    bool treatmentForm;
  };
  for (Size z : {Size{4, 4, 3, false}, Size{3, 4, 3, false}, Size{2, 5, 6, true}, Size{2, 6, 12, true},
                 Size{4, 3, 20, true}, Size{3, 3, 3, false}}) {
    SCOPED_TRACE(std::to_string(z.k) + "," + std::to_string(z.s) + "," + std::to_string(z.r));
    Resolvable d = RandomDesign(z.k, z.s, z.r, gen);
    EXPECT_EQ(d.t.treatmentForm, z.treatmentForm);
    EXPECT_EQ(d.t.M.rowCount(), z.treatmentForm ? 0 : (z.k + z.s) * z.r);
    const int m = (z.k + z.s) * z.r, kr = z.k * z.r;
    OwnedRows<double> M(m, m), W(d.v, d.v);
    BuildStratumMatrix(z.k, z.s, z.r, M.rows(), d.t.RR.planes(), d.t.CR.planes(), d.t.RC.planes(),
                       d.t.CC.planes());
    const struct {
      double a, b;
      int from, to;
    } strata[] = {{1.0, 1.0, 0, m}, {0.0, 1.0, kr, m}, {1.0, 0.0, 0, kr}};
    for (const auto& stratum : strata) {
      double fromM = 0.0, fromTreatments = 0.0;
      ExactStratumEfficiency(d.v, z.k, z.s, z.r, M.rows(), &fromM, stratum.a, stratum.b, stratum.from,
                             stratum.to);
      TreatmentStratumEfficiency(d.v, z.k, z.s, z.r, d.design.planes(), W.rows(), &fromTreatments,
                                 stratum.a, stratum.b);
      EXPECT_GT(fromM, 0.0);
      EXPECT_NEAR(fromTreatments, fromM, 1e-12) << stratum.a << " " << stratum.b;
    }
  }
}

// Both forms' sweeps ask their poll every few pivots: a poll that stops
// ends the sweep and the efficiency reads 0, to be dropped by the caller.
TEST(StratumCriteria, SweepsAskTheirPoll) {
  std::mt19937 gen(29);
  for (bool treatmentForm : {false, true}) {
    SCOPED_TRACE(treatmentForm);
    Resolvable d = treatmentForm ? RandomDesign(2, 10, 30, gen) : RandomDesign(6, 8, 4, gen);
    ASSERT_EQ(d.t.treatmentForm, treatmentForm);
    double e[3];
    d.Efficiencies(e);
    WorkPoll goesOn([] { return true; }, 200);
    EXPECT_EQ(StratumEfficiency(d.t, d.v, d.k, d.s, d.r, d.design.planes(), 1.0, 1.0, &goesOn), e[0]);
    EXPECT_GT(goesOn.Polls(), 5);
    int questions = 0;
    WorkPoll stops([&questions] { return ++questions < 2; }, 200);
    EXPECT_EQ(StratumEfficiency(d.t, d.v, d.k, d.s, d.r, d.design.planes(), 1.0, 1.0, &stops), 0.0);
    EXPECT_TRUE(stops.Stopped());
    EXPECT_EQ(questions, 2);
  }
}

// Identical replicates: rows and columns of one replicate always meet, so
// no stratum separates every contrast; a singular block gives 0.
TEST(StratumCriteria, SingularBlocksGiveZero) {
  // Two replicates (stratum matrix M) and six (the treatment form).
  for (int r : {2, 6}) {
    SCOPED_TRACE(r);
    Resolvable d = FromRows(2, 3, std::vector<std::vector<int>>(r, {0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(d.t.treatmentForm, r == 6);
    double e[3];
    d.Efficiencies(e);
    EXPECT_EQ(e[0], 0.0);
    EXPECT_EQ(e[1], 0.0);
    EXPECT_EQ(e[2], 0.0);
    EXPECT_EQ(designtest::StratumEfficiency(6, r, d.Rows(), {}), 0.0);
  }
}

}  // namespace
}  // namespace orv
