// Low-rank updates of det(D'V^-1D) against recomputation.
#include "information_updates.h"

#include "random_source.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qel {
namespace {

TEST(InformationUpdates, EstimatesFollowChangesAndEqualRecounts) {
  const struct {
    int n, blocks, factors, wholePlot;
    double s2e, s2b;
  } cases[] = {{16, 4, 3, 1, 1.0, 2.0}, {40, 20, 4, 2, 1.0, 1.0}, {30, 5, 5, 2, 0.5, 0.3}, {12, 0, 3, 0, 2.0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.n << " runs, " << c.factors << " factors");
    Generator g(kGeneratorSeed);
    const int k = c.blocks > 0 ? c.n / c.blocks : 1;
    Matrix d = MakeMatrix(c.n, c.factors, 0.0);
    for (int i = 0; i < c.n; ++i)
      for (int j = 0; j < c.factors; ++j) d(i, j) = RandomLevel(g, 3, -1.0, 1.0);
    const InverseCovarianceBlocks w = BlockInverseCovariance(c.n, c.blocks, c.s2e, c.s2b);
    const auto exact = [&](const Matrix& design) { return InformationOfBlocks(w, design).Determinant(); };
    InformationUpdates updates(d, w);
    int compared = 0;
    // More kept changes than one refresh period, whole blocks and cells.
    for (int step = 0; step < 3 * InformationUpdates::kRefreshEvery; ++step) {
      const int j = UniformInt(g, 0, c.factors - 1);
      const int row = UniformInt(g, 0, c.n - 1);
      const int first = j < c.wholePlot ? row / k * k : row, end = j < c.wholePlot ? first + k : row + 1;
      const double value = RandomLevel(g, 3, -1.0, 1.0);
      Matrix changed = CopyMatrix(d);
      for (int r = first; r < end; ++r) changed(r, j) = value;
      const double expected = exact(changed);
      // A near-singular design's estimate is never compared (its tolerance
      // is infinite); the others agree with the exact value.
      const Estimate estimate = updates.WithColumn(first, end, j, value);
      if (std::isfinite(estimate.tolerance)) {
        EXPECT_NEAR(estimate.value, expected, estimate.tolerance * std::fabs(expected) / 100) << step;
        ++compared;
      }
      if (step % 3 != 0) continue;
      updates.SetColumn(first, end, j, value);  // changes d itself
      EXPECT_EQ(testing::GridOf(d), testing::GridOf(changed));
      EXPECT_NEAR(updates.Current().value, expected, 1e-10 * std::fabs(expected)) << step;
    }
    EXPECT_GT(compared, 2 * InformationUpdates::kRefreshEvery);
  }
}

TEST(InformationUpdates, EstimatesTooCloseOrNotFiniteAreLeftToTheExactValues) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    Estimate candidate, current;
    int expected;
  } cases[] = {
      {{2.0, 1e-9}, {1.0, 1e-9}, 1},
      {{1.0, 1e-9}, {2.0, 1e-9}, -1},
      {{1.0 + 1e-12, 1e-9}, {1.0, 1e-9}, 0},  // within the tolerance
      {{1.0 + 1e-6, 1e-9}, {1.0, 1e-5}, 0},   // the larger tolerance holds
      {{1.0, 1e-9}, {0.0, 0.0}, 1},           // a known 0 is exceeded clearly
      {{1.0, inf}, {2.0, 1e-9}, 0},           // near singular: never compared
      {{nan, 0.0}, {1.0, 0.0}, 0},
      {{inf, 0.0}, {1.0, 0.0}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompareEstimates(c.candidate, c.current), c.expected) << c.candidate.value << " vs " << c.current.value;

  // The tolerance grows with the spread of the pivots; a singular matrix has none.
  std::vector<double> wellConditioned = {4, 1, 1, 3};
  const Estimate e = DeterminantEstimate(wellConditioned, 2);
  EXPECT_DOUBLE_EQ(e.value, 11.0);
  EXPECT_LE(e.tolerance, 1e-8);
  std::vector<double> singular = {1, 2, 2, 4};
  EXPECT_TRUE(std::isinf(DeterminantEstimate(singular, 2).tolerance));
}

}  // namespace
}  // namespace qel
