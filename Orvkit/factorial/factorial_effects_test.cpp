#include "factorial/factorial_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/numeric/block_design_test_support.h"
#include "factorial/factorial_search_test_support.h"
#include "frame/state/shared_globals.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

using designtest::Table;

// (C + J)^-1 of a block design of replication r, computed densely here.
OwnedRows<double> BlockInverse(int v, int r, const Table& design) {
  const int k = static_cast<int>(design.size()), b = static_cast<int>(design[0].size());
  OwnedRows<int> layout(k, b);
  for (int p = 0; p < k; ++p)
    for (int j = 0; j < b; ++j) layout[p][j] = design[p][j];
  DenseMatrix a = AugmentedInformation(v, k, b, r, true, layout.rows());
  EXPECT_TRUE(designtest::InvertDense(&a));
  OwnedRows<double> M(v, v);
  for (int x = 0; x < v; ++x)
    for (int y = 0; y < v; ++y) M[x][y] = a[x][y];
  return M;
}

// A random connected-or-not block design of v treatments each r times.
Table RandomBlocks(int v, int k, int b, int r) {
  std::vector<int> plots;
  for (int t = 0; t < v; ++t)
    for (int c = 0; c < r; ++c) plots.push_back(t);
  for (int i = static_cast<int>(plots.size()) - 1; i > 0; --i) std::swap(plots[i], plots[Rand() % (i + 1)]);
  Table d(k, std::vector<int>(b));
  for (int j = 0; j < b; ++j)
    for (int p = 0; p < k; ++p) d[p][j] = plots[j * k + p];
  return d;
}

TEST(FactorialEffects, TwoByThreeLabelsLevelsAndNumbering) {
  FactorialEffects effects;
  ASSERT_TRUE(effects.SetUp(FactorialRequest({2, 3}), {6, 3, 4, 2, true}));
  EXPECT_EQ(effects.Count(), 3);
  EXPECT_EQ(g_NumberOfEffects, 3);
  EXPECT_EQ(std::string(g_EffectLabels[0]), "     E1");
  EXPECT_EQ(std::string(g_EffectLabels[1]), "     E2");
  EXPECT_EQ(std::string(g_EffectLabels[2]), "     E12");
  EXPECT_EQ(effects.Levels(), (std::vector<int>{2, 3, 3}));
  const int levels[] = {2, 3};
  EXPECT_EQ(TreatmentLevels(4, 2, levels), (std::vector<int>{1, 1}));
  // Main-effect bounds of 2 and 3 treatments in 4 blocks of 3: a block holds
  // the two levels as 2 + 1 and loses 1/k^2 = 1/9 of the contrast, 1 - 1/9.
  EXPECT_NEAR(g_DesignResults.FactorialUpperBounds[0], 8.0 / 9, 1e-12);
  EXPECT_NEAR(g_DesignResults.FactorialUpperBounds[1], 1.0, 1e-12);

  ASSERT_TRUE(effects.SetUp(FactorialRequest({2, 2, 3}), {12, 3, 8, 2, true}));
  const char* three[] = {"     E1", "     E2", "     E3", "     E12", "     E13", "     E23"};
  for (int e = 0; e < 6; ++e) EXPECT_EQ(std::string(g_EffectLabels[e]), three[e]) << e;
}

TEST(FactorialEffects, WeightsAddUpToOne) {
  struct Case {
    std::vector<int> levels;
    double main, interaction;
    std::vector<double> weights;
  };
  const Case cases[] = {
      {{2, 3}, 1.0, 0.25, {4.0 / 9, 4.0 / 9, 1.0 / 9}},
      {{2, 2, 2}, 1.0, 0.25, {4.0 / 15, 4.0 / 15, 4.0 / 15, 1.0 / 15, 1.0 / 15, 1.0 / 15}},
      {{2, 3}, 0.5, 0.1, {5.0 / 11, 5.0 / 11, 1.0 / 11}},  // validation's defaults
      {{2, 3}, 1.0, 0.0, {0.5, 0.5, 0.0}},                 // interactions not scored
      // Weights near DBL_MAX: their sum overflows, their shares do not.
      {{2, 2, 2}, 1e308, 1.0, {1.0 / 3, 1.0 / 3, 1.0 / 3, 0.0, 0.0, 0.0}},
      {{2, 3}, 1e308, 1e308, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
  };
  for (const Case& c : cases) {
    FactorialEffects effects;
    DesignParameters p = FactorialRequest(c.levels, c.main, c.interaction);
    ASSERT_TRUE(effects.SetUp(p, {p.NumberTreatments, 2, p.NumberTreatments, 2, true}, false));
    ASSERT_EQ(effects.Weights().size(), c.weights.size());
    for (size_t e = 0; e < c.weights.size(); ++e) EXPECT_NEAR(effects.Weights()[e], c.weights[e], 1e-15);
  }
}

TEST(FactorialEffects, ProjectorTracesAreTheDegreesOfFreedom) {
  struct Case {
    std::vector<int> levels;
    std::vector<double> traces;
  };
  const Case cases[] = {{{3, 4}, {2, 3, 6}}, {{4, 3, 2}, {3, 2, 1, 6, 3, 2}}};
  for (const Case& c : cases) {
    FactorialEffects effects;
    DesignParameters p = FactorialRequest(c.levels);
    const int v = p.NumberTreatments;
    ASSERT_TRUE(effects.SetUp(p, {v, 2, v, 2, true}));
    for (int e = 0; e < effects.Count(); ++e) {
      double** P = effects.Projectors()[e];
      double trace = 0.0;
      for (int i = 0; i < v; ++i) trace += P[i][i];
      EXPECT_NEAR(trace, c.traces[e], 1e-12) << e;
    }
  }
}

// For two factors the effects' contrasts span every treatment contrast, so
// sum_e df_e / Eff_e = (v - 1) / E, E the average efficiency factor; and
// Eff stays the same when the levels of a factor are relabelled or the
// blocks and positions reordered.
TEST(FactorialEffects, EfficienciesAgreeWithTheAverageAndIgnoreRelabelling) {
  Srand(5);
  const DesignParameters p = FactorialRequest({2, 3});
  const int v = 6, k = 3, b = 4, r = 2;
  FactorialEffects effects;
  ASSERT_TRUE(effects.SetUp(p, {v, k, b, r, true}));
  int checked = 0;
  for (int trial = 0; trial < 40; ++trial) {
    const Table design = RandomBlocks(v, k, b, r);
    const double average = designtest::DenseEfficiencyFactor(v, design);
    if (average <= 0.0) continue;  // disconnected
    ++checked;
    OwnedRows<double> M = BlockInverse(v, r, design);
    std::vector<double> eff(3);
    effects.Score(M.rows(), r, eff.data());
    EXPECT_NEAR(1 / eff[0] + 2 / eff[1] + 2 / eff[2], (v - 1) / average, 1e-9);

    // Levels 0 and 2 of factor 2 swapped, blocks reversed, positions rotated.
    Table other = design;
    for (int q = 0; q < k; ++q) {
      for (int j = 0; j < b; ++j) {
        int t = design[(q + 1) % k][b - 1 - j];
        const int a2 = t % 3;
        other[q][j] = t - a2 + (a2 == 0 ? 2 : a2 == 2 ? 0 : 1);
      }
    }
    OwnedRows<double> M2 = BlockInverse(v, r, other);
    std::vector<double> eff2(3);
    effects.Score(M2.rows(), r, eff2.data());
    for (int e = 0; e < 3; ++e) EXPECT_NEAR(eff2[e], eff[e], 1e-12) << e;
  }
  EXPECT_GT(checked, 10);
}

TEST(FactorialEffects, ScoreAndWeightedEfficiency) {
  FactorialEffects effects;
  ASSERT_TRUE(effects.SetUp(FactorialRequest({2, 3}), {6, 3, 4, 2, true}, false));
  const double eff[] = {6.0 / 7, 1.0, 6.0 / 13};
  const double eps = effects.WeightedEfficiency(eff);
  EXPECT_NEAR(effects.ScoreOf(eff), 5.0 / eps, 1e-12);
  // Weights 1, 1, 0.25 scaled to 4/9, 4/9, 1/9; their harmonic mean:
  // 1 / (4/9 * 7/6 + 4/9 + 1/9 * 13/6) = 54/65.
  EXPECT_NEAR(eps, 54.0 / 65, 1e-12);
  const double full[] = {1.0, 1.0, 1.0};
  EXPECT_EQ(effects.WeightedEfficiency(full), 1.0);
}

}  // namespace
}  // namespace orv
