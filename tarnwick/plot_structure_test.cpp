// The products from the plot structure give the dense products' bits.
#include "plot_structure.h"

#include "model.h"
#include "random_source.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace qel {
namespace {

// A rows x columns matrix of level values (2 and 3 levels, continuous
// values, and zeros) drawn from the generator.
Matrix RandomMatrix(Generator& g, int rows, int columns) {
  Matrix x = MakeMatrix(rows, columns, 0.0);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) x(i, j) = RandomLevel(g, j % 4 == 3 ? -1 : 2 + j % 2, -1.0, 1.0);
  return x;
}

// Element by element, bit for bit (NaNs included).
void ExpectSameBits(const Matrix& actual, const Matrix& expected) {
  ASSERT_EQ(actual.Rows(), expected.Rows());
  ASSERT_EQ(actual.Columns(), expected.Columns());
  for (int i = 0; i < actual.Rows(); ++i)
    for (int j = 0; j < actual.Columns(); ++j) {
      const double a = actual(i, j), e = expected(i, j);
      EXPECT_EQ(std::memcmp(&a, &e, sizeof a), 0) << i << "," << j << ": " << a << " vs " << e;
    }
}

TEST(PlotStructure, InformationOfBlocksIsTheDenseProduct) {
  Generator g(kGeneratorSeed);
  const struct {
    int n, b;
    double s2e, s2b;
  } cases[] = {
      {8, 4, 1.0, 1.0}, {12, 3, 1.0, 2.0}, {30, 10, 0.5, 0.3}, {24, 2, 2.0, 0.7},
      {9, 9, 1.0, 1.0},   // blocks of one run
      {10, 0, 3.0, 1.0},  // no blocks: V = s2e I
      {16, 4, 1.0, 0.0},  // no block variance
  };
  for (const auto& c : cases) {
    const Matrix x = RandomMatrix(g, c.n, 5);
    const Matrix w = InverseCovariance(c.n, c.b, c.s2e, c.s2b);
    const InverseCovarianceBlocks blocks = BlockInverseCovariance(c.n, c.b, c.s2e, c.s2b);
    SCOPED_TRACE(::testing::Message() << c.n << " runs in " << c.b << " blocks");
    ExpectSameBits(TimesInverseCovariance(blocks, x), w.Times(x));
    ExpectSameBits(InformationOfBlocks(blocks, x), x.Transpose().Times(w.Times(x)));
  }
  // A column holding an inf meets the zeros of V^-1 outside its blocks.
  Matrix x = RandomMatrix(g, 8, 3);
  x(5, 1) = std::numeric_limits<double>::infinity();
  ExpectSameBits(TimesInverseCovariance(BlockInverseCovariance(8, 4, 1.0, 1.0), x),
                 InverseCovariance(8, 4, 1.0, 1.0).Times(x));
}

TEST(PlotStructure, LargeBlocksUseTheClosedForm) {
  // (1/s2e)(I - cJ), c = s2b / (s2e + k s2b): agrees with the dense inverse
  // to rounding.
  const int n = 2 * (kLuBlockLimit + 1);
  const InverseCovarianceBlocks blocks = BlockInverseCovariance(n, 2, 2.0, 0.5);
  EXPECT_FALSE(blocks.block.HasStorage());
  const double c = 0.5 / (2.0 + (kLuBlockLimit + 1) * 0.5);
  EXPECT_NEAR(blocks.Entry(3, 3), (1 - c) / 2.0, 1e-15);
  EXPECT_NEAR(blocks.Entry(3, 4), -c / 2.0, 1e-15);
  Generator g(kGeneratorSeed);
  const Matrix x = RandomMatrix(g, n, 3);
  const testing::Grid reference = testing::Information(testing::GridOf(x), n / 2, 2.0, 0.5);
  const Matrix structured = InformationOfBlocks(blocks, x);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(structured(i, j), reference[i][j], 1e-12 * std::fabs(reference[i][i]));
}

TEST(PlotStructure, CentringWithinUnitsIsTheDenseProjection) {
  Generator g(kGeneratorSeed);
  const struct {
    int n, unitSize;
  } cases[] = {{8, 2}, {12, 3}, {12, 12}, {20, 4}, {7, 7}, {6, 1}};
  for (const auto& c : cases) {
    const Matrix x = RandomMatrix(g, c.n, 4);
    const Matrix f = c.unitSize == c.n ? Matrix() : BlockIncidence(c.n, c.n / c.unitSize);
    SCOPED_TRACE(::testing::Message() << c.n << " rows in units of " << c.unitSize);
    ExpectSameBits(ProjectedInverseWithinUnits(x, c.unitSize), ProjectedInverse(x, f));
    std::vector<int> columns = {3, 1}, same = columns;
    ExpectSameBits(ProjectedInverseOfColumnsWithinUnits(x, c.unitSize, columns),
                   ProjectedInverseOfColumns(x, f, same));
    EXPECT_EQ(columns, (std::vector<int>{1, 3}));
  }
  // Degenerate: a column constant within the units gives the infinite matrix;
  // a column holding a NaN gives NaN throughout, as the dense product does.
  Matrix x = RandomMatrix(g, 8, 2);
  for (int i = 0; i < 8; ++i) x(i, 1) = i / 2;
  ExpectSameBits(ProjectedInverseWithinUnits(x, 2), ProjectedInverse(x, BlockIncidence(8, 4)));
  x(3, 1) = std::numeric_limits<double>::quiet_NaN();
  ExpectSameBits(ProjectedInverseWithinUnits(x, 8), ProjectedInverse(x, Matrix()));
}

}  // namespace
}  // namespace qel
