/*
 * Checks the variance models in three ways: against hand-worked 3 x 3 matrices, by properties that
 * hold at several sizes, and at a length where 32-bit products would overflow. The models write
 * into a table through its row pointers, and the assertions then read the same table.
 */
#include "frame/numeric/spatial_services.h"

#include <gtest/gtest.h>

#include <functional>

#include "frame/records/test_tables.h"

namespace orv {
namespace {

using testing::DoubleTable;

void ExpectMatrix(DoubleTable& M, const double (&expected)[3][3]) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(M[i][j], expected[i][j], 1e-15) << i << "," << j;
  }
}

// One table serves all four models in turn, which works because each call overwrites every cell
// the previous one left.
TEST(SpatialServices, ThreePlotExamples) {
  DoubleTable M(3, 3);
  const double secondDifference[3][3] = {{0.75, 0.25, 0}, {0.25, 0.5, 0.25}, {0, 0.25, 0.75}};
  SecondDifferenceMatrix(3, M.rows());
  ExpectMatrix(M, secondDifference);
  LinearVarianceMatrix(3, M.rows());  // the same matrix for three plots
  ExpectMatrix(M, secondDifference);

  IntegerVarianceMatrix(3, M.rows());
  const double integer[3][3] = {{1 / 2.0, 1 / 3.0, 1 / 6.0},
                                {1 / 3.0, 1 / 3.0, 1 / 3.0},
                                {1 / 6.0, 1 / 3.0, 1 / 2.0}};
  ExpectMatrix(M, integer);

  ExponentialVarianceMatrix(3, 0.5, M.rows());
  // S is 1 + 0.5 + 0.25. The middle plot has two neighbours at 0.5 / S, together 1 / S, hence its
  // diagonal 1 - 1 / S.
  const double S = 1.75;
  const double exponential[3][3] = {{1 / S, 0.5 / S, 0.25 / S},
                                    {0.5 / S, 1 - 1 / S, 0.5 / S},
                                    {0.25 / S, 0.5 / S, 1 / S}};
  ExpectMatrix(M, exponential);
}

TEST(SpatialServices, EveryModelIsSymmetricWithUnitRowSums) {
  // The lambdas fix rho so that all entries share one signature; 0.3 decays fast and 0.9 slowly.
  const std::function<void(int, double**)> models[] = {
      LinearVarianceMatrix, IntegerVarianceMatrix, SecondDifferenceMatrix,
      [](int n, double** M) { ExponentialVarianceMatrix(n, 0.3, M); },
      [](int n, double** M) { ExponentialVarianceMatrix(n, 0.9, M); }};
  for (const auto& model : models) {
    for (int n : {2, 3, 7, 20}) {
      DoubleTable M(n, n);
      model(n, M.rows());
      for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j) {
          // Symmetry is compared exactly, since mirrored cells come from the same value or the
          // same arithmetic on |i - j|; only the row sum gathers rounding error.
          EXPECT_EQ(M[i][j], M[j][i]);
          sum += M[i][j];
        }
        EXPECT_NEAR(sum, 1.0, 1e-12);
      }
    }
  }
}

TEST(SpatialServices, LinearModelOnLongLinesStaysExact) {
  // n (n^2 - 1) is beyond 32 bits here.
  const int n = 1500;
  DoubleTable M(n, n);
  LinearVarianceMatrix(n, M.rows());
  // The expected scale is computed in double throughout, so it cannot share an integer overflow
  // with the code under test.
  const double scale = 6.0 / (1500.0 * (1500.0 * 1500.0 - 1));
  EXPECT_DOUBLE_EQ(M[0][0], scale * (1499.0 * 1500.0 / 2));
  // For i = 10 the left part is 10 * 11 / 2 = 55; for j = 20 the right part is 1479 * 1480 / 2.
  EXPECT_DOUBLE_EQ(M[10][20], scale * (55.0 + 1479.0 * 1480.0 / 2));
}

}  // namespace
}  // namespace orv
