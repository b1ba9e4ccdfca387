/*
 * Checks the factorial projectors against contrasts worked by hand and against the algebra that
 * projectors must obey, and the efficiency factors against inverses with known answers. The
 * builder fills caller-owned matrices, indexed by main effects and then factor pairs, and the
 * tests read them back in that order. One test also ends a build early through its poll.
 */
#include "factorial/factorial_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame/records/test_tables.h"

namespace orv {
namespace {

using testing::DoubleTable;

// Owns the v x v matrices and the row-pointer array passed as double***. The pointers lead into
// this object's own tables, so they are valid only while it lives.
struct Projectors {
  Projectors(int count, int v) {
    for (int e = 0; e < count; ++e) tables.emplace_back(v, v);
    // A second loop, because growing the vector relocates its elements and could leave row
    // pointers taken earlier stale.
    for (auto& t : tables) pointers.push_back(t.rows());
  }
  std::vector<DoubleTable> tables;
  std::vector<double**> pointers;
};

TEST(FactorialEffectProjectors, ThreeLevelFactorContrasts) {
  const int cnt[] = {3};
  Projectors P(1, 3);
  // With L = 3 and k = 1 the recurrence subtracts 1 x (9 - 1) / (4 x 1 x 3) = 2/3, the constant in
  // the second contrast.
  FactorialEffectProjectors(0, 3, 1, cnt, P.pointers.data());
  // Normalised (-1, 0, 1) and x^2 - 2/3 = (1/3, -2/3, 1/3).
  const double l1 = std::sqrt(2.0), l2 = std::sqrt(6.0) / 3;
  const double a[3] = {-1 / l1, 0, 1 / l1};
  const double b[3] = {1 / 3.0 / l2, -2 / 3.0 / l2, 1 / 3.0 / l2};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(P.tables[0][i][j], a[i] * a[j] + b[i] * b[j], 1e-14);
  }
}

TEST(FactorialEffectProjectors, ProjectorsAreOrthogonalIdempotentWithRankLevelsLessOne) {
  const int levels[] = {2, 3, 4};
  const int F = 3, v = 24;
  std::vector<int> cnt(levels, levels + F);
  for (int i = 0; i < F; ++i) {
    // Pairs must come in the builder's order. Levels 2, 3, 4 append 3, 4 and 7, so the expected
    // traces are 1, 2, 3, 2, 3 and 6.
    for (int j = i + 1; j < F; ++j) cnt.push_back((levels[i] - 1) * (levels[j] - 1) + 1);
  }
  const int nEffects = static_cast<int>(cnt.size());
  Projectors P(nEffects, v);
  FactorialEffectProjectors(nEffects - F, v, F, cnt.data(), P.pointers.data());

  for (int e = 0; e < nEffects; ++e) {
    DoubleTable& Pe = P.tables[e];
    double trace = 0.0;
    for (int i = 0; i < v; ++i) {
      trace += Pe[i][i];
      double rowSum = 0.0;
      for (int j = 0; j < v; ++j) {
        EXPECT_NEAR(Pe[i][j], Pe[j][i], 1e-14);
        rowSum += Pe[i][j];
      }
      EXPECT_NEAR(rowSum, 0.0, 1e-12);  // P 1 = 0
    }
    EXPECT_NEAR(trace, cnt[e] - 1, 1e-12) << e;
    for (int f = 0; f < nEffects; ++f) {
      DoubleTable& Pf = P.tables[f];
      for (int i = 0; i < v; ++i) {
        for (int j = 0; j < v; ++j) {
          double product = 0.0;
          for (int l = 0; l < v; ++l) product += Pe[i][l] * Pf[l][j];
          const double expected = (e == f) ? Pe[i][j] : 0.0;
          ASSERT_NEAR(product, expected, 1e-12) << e << "," << f;
        }
      }
    }
  }
}

// Projectors of more treatments than one band of columns (256): exactly
// symmetric, P 1 = 0, trace the number of contrasts, P (P x) = P x; a poll
// asked every few rows, which ends the building once it stops.
TEST(FactorialEffectProjectors, ProjectorsAcrossColumnBandsAndTheirPoll) {
  const int F = 3, v = 600;
  const int cnt[] = {5, 10, 12, 4 * 9 + 1, 4 * 11 + 1, 9 * 11 + 1};
  const int nEffects = 6;
  Projectors P(nEffects, v);
  WorkPoll goesOn([] { return true; }, 100000);
  // 600 columns make bands of 256, 256 and 88. With 180300 entries in the upper triangle and 203
  // contrasts, a full build charges about 36.6 million units.
  ASSERT_TRUE(FactorialEffectProjectors(nEffects - F, v, F, cnt, P.pointers.data(), &goesOn));
  EXPECT_GT(goesOn.Polls(), 10);
  std::vector<double> x(v), Px(v, 0.0), PPx(v, 0.0);
  for (int i = 0; i < v; ++i) x[i] = std::sin(1.0 + i);
  for (int e = 0; e < nEffects; ++e) {
    SCOPED_TRACE(e);
    DoubleTable& Pe = P.tables[e];
    double trace = 0.0;
    for (int i = 0; i < v; ++i) {
      trace += Pe[i][i];
      double rowSum = 0.0;
      for (int j = 0; j < v; ++j) {
        // Exact equality holds because the lower triangle is copied from the upper one, not summed
        // separately.
        ASSERT_EQ(Pe[i][j], Pe[j][i]);
        rowSum += Pe[i][j];
      }
      ASSERT_NEAR(rowSum, 0.0, 1e-10);
    }
    EXPECT_NEAR(trace, cnt[e] - 1, 1e-10);
    // Applying P twice to one vector takes on the order of v^2 steps; the full product P P would
    // take v^3, 216 million per effect.
    for (int i = 0; i < v; ++i) {
      Px[i] = 0.0;
      for (int j = 0; j < v; ++j) Px[i] += Pe[i][j] * x[j];
    }
    for (int i = 0; i < v; ++i) {
      PPx[i] = 0.0;
      for (int j = 0; j < v; ++j) PPx[i] += Pe[i][j] * Px[j];
    }
    for (int i = 0; i < v; ++i) ASSERT_NEAR(PPx[i], Px[i], 1e-10) << i;
  }

  int questions = 0;
  // Answers yes once, then no; the final count of 2 shows that the build asked nothing more after
  // the refusal.
  WorkPoll stops([&questions] { return ++questions < 2; }, 100000);
  EXPECT_FALSE(FactorialEffectProjectors(nEffects - F, v, F, cnt, P.pointers.data(), &stops));
  EXPECT_TRUE(stops.Stopped());
  EXPECT_EQ(questions, 2);
}

TEST(FactorialEffectProjectors, TwoFactorsSumToCentringMatrix) {
  const int cnt[] = {3, 4, 7};  // 3 x 4 levels and their interaction
  const int v = 12;
  Projectors P(3, v);
  FactorialEffectProjectors(1, v, 2, cnt, P.pointers.data());
  for (int i = 0; i < v; ++i) {
    for (int j = 0; j < v; ++j) {
      const double sum = P.tables[0][i][j] + P.tables[1][i][j] + P.tables[2][i][j];
      // The 2 + 3 + 6 = 11 contrasts span everything orthogonal to the constant vector, so the
      // projectors add up to I - J/12.
      EXPECT_NEAR(sum, (i == j ? 1.0 : 0.0) - 1.0 / v, 1e-13);
    }
  }
  // Factor 0 varies slowest: treatments 0..3 share its level.
  EXPECT_NEAR(P.tables[0][0][3], P.tables[0][0][0], 1e-14);
}

TEST(EffectEfficiencies, OrthogonalDesignHasUnitEfficiencies) {
  const int cnt[] = {2, 3, 3};
  const int v = 6, r = 4;
  Projectors P(3, v);
  FactorialEffectProjectors(1, v, 2, cnt, P.pointers.data());
  DoubleTable M(v, v);
  // With M = I/r each factor is trace(P) / (r trace(P) / r) = 1.
  for (int i = 0; i < v; ++i) M[i][i] = 1.0 / r;
  double E[3] = {};
  EffectEfficiencies(3, P.pointers.data(), v, r, M.rows(), E);
  for (double e : E) EXPECT_NEAR(e, 1.0, 1e-13);
  // Doubling the variance halves every efficiency.
  for (int i = 0; i < v; ++i) M[i][i] = 2.0 / r;
  EffectEfficiencies(3, P.pointers.data(), v, r, M.rows(), E);
  for (double e : E) EXPECT_NEAR(e, 0.5, 1e-13);
}

}  // namespace
}  // namespace orv
