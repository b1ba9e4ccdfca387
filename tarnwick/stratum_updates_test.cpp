// Low-rank updates of the TG criteria against recomputation.
#include "stratum_updates.h"

#include "plot_structure.h"
#include "random_source.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace qel {
namespace {

// The criterion recomputed: det or weighted trace of (A'PA)^-1.
double Recount(const Matrix& design, const Terms& terms, int firstFactor, int unitSize, bool determinant,
               const Matrix& weights) {
  // Expands the whole design afresh on each call, so no rounding carries over from earlier steps
  // into the expected value.
  const Matrix x = ExpandModelMatrix(design, terms);
  std::vector<int> columns(x.Columns() - firstFactor);
  std::iota(columns.begin(), columns.end(), firstFactor);
  const Matrix inverse = ProjectedInverseOfColumnsWithinUnits(x, unitSize, columns);
  return determinant ? inverse.Determinant() : inverse.Times(weights).Trace();
}

// Runs each layout under both criteria, trying a random cell change at every step and keeping
// every second one. The number of columns q is 4, 4 and 2 for the three layouts.
TEST(StratumUpdates, EstimatesFollowChangesAndEqualRecounts) {
  const struct {
    int units, factors, firstFactor, unitSize;
    Terms terms;
  } cases[] = {
      {16, 3, 0, 16, {{0, 1}}},         // the first stratum: centring of all units
      {24, 4, 2, 2, {{1, 2}, {3, 3}}},  // a nested stratum, a term linking it to the one above
      {27, 3, 1, 3, {}},
  };
  for (const auto& c : cases)
    for (const std::string criterion : {"d", "a"}) {
      SCOPED_TRACE(::testing::Message() << c.units << " units in units of " << c.unitSize << ", " << criterion);
      Generator g(kGeneratorSeed);
      Matrix d = MakeMatrix(c.units, c.factors, 0.0);
      for (int i = 0; i < c.units; ++i)
        for (int j = 0; j < c.factors; ++j) d(i, j) = RandomLevel(g, 3, -1.0, 1.0);
      const int q = c.factors - c.firstFactor + static_cast<int>(c.terms.size());
      Matrix weights = IdentityMatrix(q, q);
      // One unequal weight makes a trace that ignored the weights, or applied them to the wrong
      // column, differ from the recount.
      weights(q - 1, q - 1) = 0.25;
      StratumUpdates updates(d, c.terms, c.firstFactor, c.unitSize, criterion, weights);
      int compared = 0;
      for (int step = 0; step < 3 * StratumUpdates::kRefreshEvery; ++step) {
        const int row = UniformInt(g, 0, c.units - 1), column = UniformInt(g, c.firstFactor, c.factors - 1);
        const double value = RandomLevel(g, 3, -1.0, 1.0);
        // A copy is needed because updates shares d: writing the trial value there would change
        // its design without updating its sums.
        Matrix changed = CopyMatrix(d);
        changed(row, column) = value;
        const double expected = Recount(changed, c.terms, c.firstFactor, c.unitSize, criterion == "d", weights);
        const Estimate estimate = updates.WithCell(row, column, value);
        if (std::isfinite(estimate.tolerance)) {
          // The tolerance is relative to the value, and the error must stay within a hundredth of
          // it.
          EXPECT_NEAR(estimate.value, expected, estimate.tolerance * std::fabs(expected) / 100) << step;
          ++compared;
        }
        // Even steps are kept, 96 of the 192, so the 64th kept change, at step 126, triggers a
        // recomputation and 32 more follow it.
        if (step % 2 != 0) continue;
        updates.SetCell(row, column, value);  // changes d itself
        // Comparing the whole grid also shows that the trials not kept on odd steps left no trace
        // in d.
        EXPECT_EQ(testing::GridOf(d), testing::GridOf(changed));
        if (std::isfinite(updates.Current().tolerance)) {
          EXPECT_NEAR(updates.Current().value, expected, 1e-10 * std::fabs(expected)) << step;
        }
      }
      // More than 128 of the 192 trials must have a finite tolerance, so the test cannot pass by
      // skipping most comparisons.
      EXPECT_GT(compared, 2 * StratumUpdates::kRefreshEvery);
    }
}

}  // namespace
}  // namespace qel
