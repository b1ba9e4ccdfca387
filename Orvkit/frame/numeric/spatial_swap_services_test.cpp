#include "frame/numeric/spatial_swap_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "frame/numeric/matrix_services.h"
#include "frame/numeric/spatial_test_support.h"

namespace orv {
namespace {

using spatialtest::Dense;

struct Model {
  int type;
  double rho;
  const char* name;
};
const Model kModels[] = {{0, 0.5, "linear"},
                         {1, 0.5, "integer"},
                         {2, 0.5, "second differences"},
                         {3, 0.5, "exponential 0.5"}};

Dense ColumnModel(const SpatialPlotWeights& w) {
  Dense mc(w.Columns(), std::vector<double>(w.Columns()));
  for (int j = 0; j < w.Columns(); ++j)
    for (int j2 = 0; j2 < w.Columns(); ++j2) mc[j][j2] = w.Column(j, j2);
  return mc;
}

double DenseEfficiency(int v, double r, const OwnedCube<int>& layout, const SpatialPlotWeights& w,
                       const Model& m) {
  return spatialtest::Efficiency(v, r, layout, spatialtest::Model(m.type, w.Rows(), m.rho),
                                 ColumnModel(w));
}

// A = (C + J)^-1 of the layout, its trace and value.
struct Kept {
  OwnedRows<double> A;
  double trace = 0.0;
};

Kept Rebuilt(int v, int R, double r, OwnedCube<int>& layout, const SpatialPlotWeights& w) {
  Kept kept{OwnedRows<double>(v, v)};
  BuildSpatialInformationMatrix(v, R, r, layout.planes(), w, kept.A.rows());
  EXPECT_EQ(GaussJordanInverse(v, kept.A.rows()), 0);
  kept.trace = MatrixTrace(v, kept.A.rows());
  return kept;
}

// After any sequence of committed exchanges A is the rebuilt inverse, the
// evaluated value that of the exchanged layout, and V = r (tr A - 1/v)
// gives the dense efficiency factor: block designs (plots of one block)
// and row-column designs (any two plots of a replicate), every model.
TEST(SpatialSwap, CommittedExchangesKeepTheExactInverse) {
  struct Shape {
    int k, s, R;
    bool blocks;
  };
  const Shape shapes[] = {{3, 4, 3, true}, {4, 3, 3, true}, {5, 2, 3, true}, {3, 3, 2, false}};
  for (const Shape& shape : shapes) {
    for (const Model& m : kModels) {
      SCOPED_TRACE(std::string(m.name) + " k=" + std::to_string(shape.k) +
                   (shape.blocks ? " blocks" : " row-column"));
      Srand(5);
      const int v = shape.k * shape.s;
      const double r = shape.R;
      const SpatialPlotWeights w =
          shape.blocks ? SpatialPlotWeights::WithinBlocks(m.type, m.rho, shape.k, shape.s)
                       : SpatialPlotWeights::RowsByColumns(m.type, m.rho, shape.k, shape.s);
      OwnedCube<int> layout = spatialtest::RandomConnectedLayout(
          shape.k, shape.s, shape.R, spatialtest::Model(m.type, shape.k, m.rho), ColumnModel(w));
      Kept kept = Rebuilt(v, shape.R, r, layout, w);
      int committed = 0;
      for (int trial = 0; trial < 40; ++trial) {
        const int q = Rand() % shape.R;
        Plot a{Rand() % shape.k, Rand() % shape.s};
        Plot b{Rand() % shape.k, shape.blocks ? a.column : Rand() % shape.s};
        if (a.row == b.row && a.column == b.column) continue;
        SpatialSwap swap;
        RankTwoUpdate u;
        double next = 0.0;
        if (EvaluateSpatialSwap(w, layout[q], a, b, v, r, kept.A.rows(), kept.trace, &swap, &u,
                                &next) != SwapEvaluation::kEvaluated) {
          continue;
        }
        kept.trace = CommitSpatialSwap(v, u, kept.A.rows());
        std::swap(layout[q][a.row][a.column], layout[q][b.row][b.column]);
        ++committed;
        Kept fresh = Rebuilt(v, shape.R, r, layout, w);
        for (int x = 0; x < v; ++x)
          for (int y = 0; y < v; ++y) ASSERT_NEAR(kept.A[x][y], fresh.A[x][y], 1e-9);
        EXPECT_NEAR(next, SpatialValue(v, r, fresh.trace), 1e-9);
        EXPECT_NEAR((v - 1) / SpatialValue(v, r, kept.trace),
                    DenseEfficiency(v, r, layout, w, m), 1e-9);
      }
      EXPECT_GT(committed, 5);
    }
  }
}

// Under the linear model a block of three plots reversed is the same block
// to the model: exchanging its first and last plot changes nothing.
TEST(SpatialSwap, ReversingABlockOfThreeIsRefused) {
  const SpatialPlotWeights w = SpatialPlotWeights::WithinBlocks(0, 0.5, 3, 2);
  OwnedCube<int> layout(1, 3, 2);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) layout[0][i][j] = i * 2 + j;
  SpatialSwap swap;
  EXPECT_EQ(SpatialSwapVector(w, layout[0], Plot{0, 1}, Plot{2, 1}, &swap), 0.0);
  Kept kept{OwnedRows<double>(6, 6)};
  RankTwoUpdate u;
  double next = -1.0;
  EXPECT_EQ(EvaluateSpatialSwap(w, layout[0], Plot{0, 1}, Plot{2, 1}, 6, 1.0, kept.A.rows(), 0.0,
                                &swap, &u, &next),
            SwapEvaluation::kNoChange);
  EXPECT_EQ(next, -1.0);
  EXPECT_GT(SpatialSwapVector(w, layout[0], Plot{0, 1}, Plot{1, 1}, &swap), 0.1);
}

// Exchangeable plot weights (M = J/k: the integer model with k = 2, the
// exponential model with rho = 1) make the spatial information the block
// information: the efficiency factor is the block design's, the bound
// v (k - 1) / (k (v - 1)), and no exchange changes anything. The second
// difference model with k = 2 is I/2 + J/4: half the block information.
TEST(SpatialSwap, ExchangeableModelsGiveTheBlockDesign) {
  struct Case {
    int type;
    double rho;
    int k;
    double factor;  // spatial efficiency / block efficiency
  };
  const Case cases[] = {{1, 0.5, 2, 1.0}, {3, 1.0, 2, 1.0}, {3, 1.0, 3, 1.0}, {3, 1.0, 4, 1.0},
                        {2, 0.5, 2, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " k=" + std::to_string(c.k));
    Srand(11);
    const int s = 4, R = 3, v = c.k * s;
    const SpatialPlotWeights w = SpatialPlotWeights::WithinBlocks(c.type, c.rho, c.k, s);
    OwnedCube<int> layout = spatialtest::RandomResolvableLayout(c.k, s, R);
    designtest::Table blocks;
    for (int q = 0; q < R; ++q)
      for (int j = 0; j < s; ++j) {
        blocks.emplace_back();
        for (int i = 0; i < c.k; ++i) blocks.back().push_back(layout[q][i][j]);
      }
    const double blockEfficiency = designtest::BlocksEfficiencyFactor(v, blocks);
    Kept kept = Rebuilt(v, R, R, layout, w);
    EXPECT_NEAR((v - 1) / SpatialValue(v, R, kept.trace), c.factor * blockEfficiency, 1e-9);
    if (c.factor == 1.0) {
      EXPECT_NEAR(w.UpperBound(v), v * (c.k - 1.0) / (c.k * (v - 1.0)), 1e-12);
      for (int q = 0; q < R; ++q)
        for (int j = 0; j < s; ++j)
          for (int p1 = 0; p1 < c.k; ++p1)
            for (int p2 = p1 + 1; p2 < c.k; ++p2) {
              SpatialSwap swap;
              EXPECT_LE(SpatialSwapVector(w, layout[q], Plot{p1, j}, Plot{p2, j}, &swap),
                        kNoSpatialChange);
            }
    }
  }
}

// Bounds v (n - tr W) / (n (v - 1)) from the traces of the models.
TEST(SpatialSwap, UpperBounds) {
  // Linear, k = 3: tr M = 0.75 + 0.5 + 0.75 = 2.
  EXPECT_NEAR(SpatialPlotWeights::WithinBlocks(0, 0.5, 3, 4).UpperBound(12), 12 * 1.0 / (3 * 11.0),
              1e-15);
  // Row-column 3 x 3 under second differences: tr MR = tr MC = 2, n = 9.
  EXPECT_NEAR(SpatialPlotWeights::RowsByColumns(2, 0.5, 3, 3).UpperBound(9), 9 * 5.0 / (9 * 8.0),
              1e-15);
  // A type outside 0..3 leaves the model zero: W = 0, bound v / (v - 1).
  EXPECT_NEAR(SpatialPlotWeights::WithinBlocks(7, 0.5, 3, 4).UpperBound(12), 12 / 11.0, 1e-15);
}

}  // namespace
}  // namespace orv
