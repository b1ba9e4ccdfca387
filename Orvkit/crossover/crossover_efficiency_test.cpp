/*
 * Checks the variance sums, ideal values, efficiency quotients and factorial value of a crossover
 * design against figures worked by hand for small Williams designs. Judged does the shared work in
 * its constructor: it turns the design's information matrix into H in place, builds the contrast
 * matrix and sets up the ideal design. The tests then pass these to the functions under test.
 */
#include "crossover/crossover_efficiency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "crossover/crossover_inverse.h"
#include "crossover/crossover_test_support.h"

namespace orv {
namespace {

using crossovertest::Design;
using crossovertest::DesignInformation;

// H of a connected design, its contrast matrix (all weights 1) and the ideal
// design of its sizes.
struct Judged {
  DesignInformation info;
  OwnedRows<double> M;
  IdealDesign ideal;

  Judged(int kind, int t, const Design& d, int factors = 0, const int* levels = nullptr)
      : info(kind, t, d) {
    const int q = info.model.shape.parameters;
    // The inverse replaces the information matrix in info.C, so from here on C holds H, which is
    // what H() hands out.
    EXPECT_EQ(ProjectorInverse(q, info.C.rows(), info.model.P0.rows()), 0);
    CrossoverParameters record{};
    SetCrossoverDefaults(record);
    Allocate(M, t, t);
    BuildContrastMatrix(t, record.ContrastWeights, M.rows());
    IdealDesignInputs in;
    in.t = t;
    in.p = d.p;
    in.n = d.n;
    in.model = &info.model;
    in.cellIndex = &info.index;
    in.M = M.rows();
    DiagonalSummaries R;
    R.R00 = R.R11 = R.RLater = 1.0;  // uncorrelated
    in.R = R;
    // Without factors the group count is 0, so no factorial bounds are asked for and ideal.bounds
    // must not be read.
    in.factorialGroups = factors > 0 ? info.model.shape.groups : 0;
    in.factors = factors;
    in.levels = levels;
    EXPECT_TRUE(SetUpIdealValues(in, ideal));
  }
  double** H() { return info.C.rows(); }
};

// The direct sum is trace(M H), the pairwise variances of the direct
// effects; the carry-over sum the same over the carry-over group.
TEST(EffectGroupEfficiencies, VarianceSumsAndIdealValuesOfWilliamsDesigns) {
  Judged w3(kAdditive, 3, crossovertest::Williams3());
  double trace = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) trace += w3.H()[i][j] * w3.M[i][j];
  EXPECT_NEAR(trace, 1.25, 1e-12);
  EXPECT_NEAR(GroupVarianceSum(w3.H(), 3, 3), 2.25, 1e-12);

  Judged w4(kAdditive, 4, crossovertest::Williams4());
  trace = 0.0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) trace += w4.H()[i][j] * w4.M[i][j];
  EXPECT_NEAR(trace, 3.3, 1e-12);
  EXPECT_NEAR(GroupVarianceSum(w4.H(), 4, 4), 4.8, 1e-12);
  // t(t-1)/2 pairs, each 2t/(np) resp. 2t/(n(p-1)) in the ideal design.
  EXPECT_NEAR(w4.ideal.values[0], 3.0, 1e-12);
  // With t = n = p = 4 there are 6 pairs: 6 x 8/16 = 3 for the direct effects and 6 x 8/12 = 4 for
  // the carry-over effects.
  EXPECT_NEAR(w4.ideal.values[1], 4.0, 1e-12);

  double eff[3] = {0.0, 0.0, 0.0};
  EffectGroupEfficiencies(w4.info.model, 4, 4, w4.H(), w4.ideal.values, eff, w4.M.rows());
  // Ideal over actual sum: 3 / 3.3 = 10/11 and 4 / 4.8 = 5/6.
  EXPECT_NEAR(eff[0], 10.0 / 11, 1e-12);
  EXPECT_NEAR(eff[1], 5.0 / 6, 1e-12);
}

TEST(FactorialDesignValue, TwoByTwoInAWilliamsDesign) {
  struct Case {
    int model;
    double weights[3];
    double value;
  };
  // 2 factors (weight 0.8 each) and their pair (0.2) per group:
  // 1.8 = 0.8 + 0.8 + 0.2; 0.9 (1.8 x 10/11) + 0.1 (1.8 x 5/6) = 1.622727.
  const Case cases[] = {{kNoCarryover, {1.0, 0.0, 0.0}, 1.8}, {kAdditive, {0.9, 0.1, 0.0}, 1.622727}};
  const int levels[2] = {2, 2};
  for (const Case& c : cases) {
    Judged j(c.model, 4, crossovertest::Williams4(), 2, levels);
    const int groups = j.info.model.shape.groups;
    // Fresh tables for each case, because FactorialDesignValue overwrites the variances with their
    // quotients.
    FactorialTables actual;
    ASSERT_TRUE(actual.Allocate(2, groups));
    FactorialVariances(4, groups, j.H(), actual.main.rows(), actual.pair(), 2, levels);
    // Must start at 0, since the weighted quotients are added to it.
    double value = 0.0;
    FactorialDesignValue(2, groups, c.weights, 0.8, 0.2, j.ideal.bounds.main.rows(), j.ideal.bounds.pair(),
                         actual.main.rows(), actual.pair(), &value);
    EXPECT_NEAR(value, c.value, 5e-7);
  }
}

TEST(EfficiencyQuotient, NoQuotientOfAVanishingOrNegativeSum) {
  EXPECT_EQ(EfficiencyQuotient(0.5, 0.0), 0.0);
  EXPECT_EQ(EfficiencyQuotient(0.5, -1.0), 0.0);
  EXPECT_EQ(EfficiencyQuotient(0.0, 0.0), 0.0);
  // A NaN fails the test A > 1e-9 |ideal| like any other comparison, so it gives 0 too.
  EXPECT_EQ(EfficiencyQuotient(0.5, std::numeric_limits<double>::quiet_NaN()), 0.0);
  EXPECT_DOUBLE_EQ(EfficiencyQuotient(5e-4, 5e-4), 1.0);  // small sums are kept
  EXPECT_DOUBLE_EQ(EfficiencyQuotient(3.0, 3.3), 10.0 / 11);
}

}  // namespace
}  // namespace orv
