/*
 * Checks the dense model matrices against values worked out by hand and against the plain
 * computations of the test support code. Inputs are written as grids, turned into matrices by
 * FromGrid, and results are turned back with GridOf for comparison. A tolerance of 0.0 marks
 * results expected to be exact, while inverses that round get a small one. The degenerate cases
 * pin down which inputs throw and which return zero, infinite or NaN entries.
 */
#include "model.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qel {
namespace {

using testing::Grid;
using testing::GridOf;

Matrix FromGrid(const Grid& g) {
  // The width comes from the first row, so no later row may be longer; an empty grid gives a 0 x 0
  // matrix.
  Matrix m = MakeMatrix(static_cast<int>(g.size()), g.empty() ? 0 : static_cast<int>(g[0].size()), 0.0);
  for (std::size_t i = 0; i < g.size(); ++i)
    for (std::size_t j = 0; j < g[i].size(); ++j) m(static_cast<int>(i), static_cast<int>(j)) = g[i][j];
  return m;
}

void ExpectGridNear(const Grid& actual, const Grid& expected, double tol) {
  // A failed ASSERT leaves only this helper, before any out-of-range indexing; the calling test
  // carries on.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(actual[i].size(), expected[i].size());
    for (std::size_t j = 0; j < expected[i].size(); ++j) EXPECT_NEAR(actual[i][j], expected[i][j], tol) << i << "," << j;
  }
}

TEST(Model, InverseCovarianceOfBlocksOfTwo) {
  // V = I + ZZ' on blocks of 2: each block's inverse is (1/3)[[2,-1],[-1,2]].
  const Grid w = GridOf(InverseCovariance(4, 2, 1.0, 1.0));
  ExpectGridNear(w, {{2.0 / 3, -1.0 / 3, 0, 0}, {-1.0 / 3, 2.0 / 3, 0, 0}, {0, 0, 2.0 / 3, -1.0 / 3}, {0, 0, -1.0 / 3, 2.0 / 3}},
                 1e-15);
  // The reference takes the block size, not the number of blocks: 6 runs in 2 blocks are blocks of
  // 3.
  ExpectGridNear(GridOf(InverseCovariance(6, 2, 2.0, 0.5)), testing::BlockInverseCovariance(6, 3, 2.0, 0.5), 1e-15);
  ExpectGridNear(GridOf(InverseCovariance(3, 0, 4.0, 1.0)), {{0.25, 0, 0}, {0, 0.25, 0}, {0, 0, 0.25}}, 0.0);
}

TEST(Model, SingularCovarianceIsAnError) {
  try {
    // Both variances zero make V the zero matrix, which Inverse() refuses by throwing.
    InverseCovariance(4, 2, 0.0, 0.0);
    FAIL();
  } catch (const exception& e) {
    EXPECT_STREQ(e.what(), "InvalidRequest: Matrix is singular.");
  }
}

TEST(Model, BlockIncidenceMarksConsecutiveRuns) {
  ExpectGridNear(GridOf(BlockIncidence(4, 2)), {{1, 0}, {1, 0}, {0, 1}, {0, 1}}, 0.0);
}

TEST(Model, ExpandModelMatrixAppendsProductColumns) {
  const Matrix d = FromGrid({{1, 2, 3}, {-1, 0.5, 2}});
  // interaction, quadratic, three-way, and an empty term (a column of ones)
  const Matrix x = ExpandModelMatrix(d, {{0, 1}, {2, 2}, {0, 1, 2}, {}});
  // In the first row the terms give 1 x 2 = 2, 3 x 3 = 9, 1 x 2 x 3 = 6 and the empty product 1.
  ExpectGridNear(GridOf(x), {{1, 2, 3, 2, 9, 6, 1}, {-1, 0.5, 2, -0.5, 4, -1, 1}}, 0.0);
  EXPECT_NE(x.Id(), d.Id());

  const Matrix same = ExpandModelMatrix(d, {});
  EXPECT_EQ(same.Id(), d.Id());  // no terms: the design itself, shared
}

TEST(Model, ProjectedInverseCentresTheColumns) {
  // Request A's first random design: X'PX = diag(6, 8).
  const Grid x = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, 1}, {1, -1}, {1, -1}, {1, 1}};
  // The first column sums to 4, so centring leaves 8 - 16/8 = 6; the second sums to 0 and keeps
  // its 8.
  ExpectGridNear(GridOf(ProjectedInverse(FromGrid(x), Matrix())), {{1.0 / 6, 0}, {0, 1.0 / 8}}, 1e-15);

  // Against the plain computation for an unbalanced design.
  const Grid y = {{1, 0.5}, {2, -1}, {0, 1}, {3, 3}, {-1, 2}};
  Grid expected;
  testing::Det(testing::ProjectedInformation(y), &expected);
  ExpectGridNear(GridOf(ProjectedInverse(FromGrid(y), Matrix())), expected, 1e-12);
}

TEST(Model, ProjectedInverseRemovesTheSpanOfF) {
  const Grid x = {{1, 2}, {2, 0}, {0, 1}, {4, 3}, {1, 1}, {2, 5}};
  // F marks two groups of three rows, so projecting it out centres each column within its group.
  const Grid f = {{1, 0}, {1, 0}, {1, 0}, {0, 1}, {0, 1}, {0, 1}};
  Grid expected;
  testing::Det(testing::ProjectedInformation(x, f), &expected);
  ExpectGridNear(GridOf(ProjectedInverse(FromGrid(x), FromGrid(f))), expected, 1e-12);
}

TEST(Model, DegenerateProjectionsGiveZeroOrInfiniteMatrices) {
  // Singular F'F: the zero matrix.
  const Matrix x = FromGrid({{1, 2}, {3, 1}, {0, 1}});
  // Two equal columns make F'F = [[3, 3], [3, 3]], whose determinant is 0.
  const Matrix f = FromGrid({{1, 1}, {1, 1}, {1, 1}});
  ExpectGridNear(GridOf(ProjectedInverse(x, f)), {{0, 0}, {0, 0}}, 0.0);

  // A constant column centres to zero: +inf on the diagonal, NaN elsewhere.
  const Grid g = GridOf(ProjectedInverse(FromGrid({{1, 2}, {1, 0}, {1, 1}, {1, 3}}), Matrix()));
  EXPECT_TRUE(std::isinf(g[0][0]) && g[0][0] > 0);
  EXPECT_TRUE(std::isinf(g[1][1]) && g[1][1] > 0);
  EXPECT_TRUE(std::isnan(g[0][1]));
  EXPECT_TRUE(std::isnan(g[1][0]));
}

TEST(Model, ProjectedInverseOfColumnsSortsAndPicksColumns) {
  const Matrix x = FromGrid({{1, 7, 2}, {2, 7, 0}, {0, 8, 1}, {4, 9, 3}, {1, 5, 1}});
  std::vector<int> columns = {2, 0};
  const Grid picked = GridOf(ProjectedInverseOfColumns(x, Matrix(), columns));
  EXPECT_EQ(columns, (std::vector<int>{0, 2}));
  // Both sides invert the same 5 x 2 matrix, so they must agree exactly.
  ExpectGridNear(picked, GridOf(ProjectedInverse(FromGrid({{1, 2}, {2, 0}, {0, 1}, {4, 3}, {1, 1}}), Matrix())), 0.0);

  // A column listed twice fills one column; the other stays zero (singular).
  std::vector<int> twice = {1, 1};
  EXPECT_TRUE(std::isinf(ProjectedInverseOfColumns(x, Matrix(), twice)(0, 0)));
}

}  // namespace
}  // namespace qel
