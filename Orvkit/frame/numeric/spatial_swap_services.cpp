/*
 * Turns plot weights into the information matrix of a layout, inverts it, and prices an exchange
 * of two plots without a new inversion. A search inverts once, then evaluates candidates against
 * that inverse, its trace and the current plane. Evaluation leaves its result in the swap and
 * update buffers; applying it to the inverse and exchanging the codes in the plane is left to the
 * caller, who must do both or neither.
 */
#include "frame/numeric/spatial_swap_services.h"

#include <cmath>

#include "frame/numeric/matrix_services.h"
#include "frame/numeric/spatial_services.h"

namespace orv {

SpatialPlotWeights SpatialPlotWeights::WithinBlocks(int type, double rho, int k, int s) {
  SpatialPlotWeights weights;
  weights.rows_.Resize(k, k);
  SpatialVarianceMatrix(type, k, rho, weights.rows_.rows());
  // The column model stays empty here, as Column() answers from the block flag without reading it.
  weights.columns_ = s;
  weights.blocks_ = true;
  return weights;
}

SpatialPlotWeights SpatialPlotWeights::RowsByColumns(int type, double rho, int k, int s) {
  SpatialPlotWeights weights = WithinBlocks(type, rho, k, s);
  weights.columnModel_.Resize(s, s);
  SpatialVarianceMatrix(type, s, rho, weights.columnModel_.rows());
  // Clearing the flag makes Column() read the column model, so it must be filled first.
  weights.blocks_ = false;
  return weights;
}

double SpatialPlotWeights::UpperBound(int v) const {
  const int k = Rows();
  double traceRows = 0.0;
  for (int i = 0; i < k; ++i) traceRows += rows_[i][i];
  if (blocks_) return SpatialEfficiencyBound(v, k, traceRows);
  double traceColumns = 0.0;
  for (int j = 0; j < columns_; ++j) traceColumns += columnModel_[j][j];
  // A plot's own weight is a product of a row and a column entry, so the trace over all plots is
  // the product of the two traces. For 3 x 3 second differences that is 2 * 2 = 4 with n = 9.
  return SpatialEfficiencyBound(v, static_cast<double>(k) * columns_, traceRows * traceColumns);
}

void BuildSpatialInformationMatrix(int v, int R, double r, int*** layout,
                                   const SpatialPlotWeights& weights, double** target) {
  const int k = weights.Rows(), s = weights.Columns();
  // Starts from r I + J; the loops below subtract Q.
  for (int x = 0; x < v; ++x)
    for (int y = 0; y < v; ++y) target[x][y] = (x == y ? r : 0.0) + 1.0;
  auto inRange = [v](int t) { return t >= 0 && t < v; };
  for (int q = 0; q < R; ++q) {
    int** plane = layout[q];
    for (int j = 0; j < s; ++j) {
      for (int j2 = 0; j2 < s; ++j2) {
        const double column = weights.Column(j, j2);
        // In a block design this leaves only j2 == j, cutting the work per replicate from (k s)^2
        // pairs to s k^2.
        if (column == 0.0) continue;
        for (int i = 0; i < k; ++i) {
          const int x = plane[i][j];
          if (!inRange(x)) continue;
          for (int i2 = 0; i2 < k; ++i2) {
            const int y = plane[i2][j2];
            // Pairs are ordered and include a plot with itself, so both triangles and the diagonal
            // are filled without mirroring.
            if (inRange(y)) target[x][y] -= weights.Row(i, i2) * column;
          }
        }
      }
    }
  }
}

bool InvertSpatialInformationMatrix(int v, int R, double r, int*** layout,
                                    const SpatialPlotWeights& weights, double** A, double* traceA,
                                    double* value, bool* outOfMemory, WorkPoll* poll) {
  // The old contents of A are lost here, even if the inversion then fails.
  BuildSpatialInformationMatrix(v, R, r, layout, weights, A);
  if (GaussJordanInverse(v, A, outOfMemory, poll) != 0) return false;
  *traceA = MatrixTrace(v, A);
  *value = SpatialValue(v, r, *traceA);
  return true;
}

double SpatialSwapVector(const SpatialPlotWeights& weights, int* const* plane, Plot a, Plot b,
                         SpatialSwap* swap) {
  const int k = weights.Rows(), s = weights.Columns();
  swap->x = plane[a.row][a.column];
  swap->y = plane[b.row][b.column];
  swap->w1.clear();
  const double wx = weights.Weight(b.row, b.column, b.row, b.column) -
                    weights.Weight(a.row, a.column, a.row, a.column);
  double others = 0.0;
  for (int j = 0; j < s; ++j) {
    const double columnA = weights.Column(a.column, j), columnB = weights.Column(b.column, j);
    // For two plots of one block only their own column passes, leaving the other k - 2 plots.
    if (columnA == 0.0 && columnB == 0.0) continue;
    for (int i = 0; i < k; ++i) {
      const int t = plane[i][j];
      if (t == swap->x || t == swap->y) continue;
      const double w = weights.Row(b.row, i) * columnB - weights.Row(a.row, i) * columnA;
      if (w == 0.0) continue;
      swap->w1.push_back({t, w});
      others += w * w;
    }
  }
  // The factor 2 makes the finished w1 and w2 unit vectors. Linear model, k = 3, rows 0 and 1 of a
  // block: wx = -0.25, one other weight 0.25, so h = sqrt(0.0625 + 0.125) = 0.433.
  const double h = std::sqrt(wx * wx + 2.0 * others);
  swap->h = h;
  // Returns before dividing by a vanishing h. w1 is then unscaled and w2 still holds its earlier
  // contents, so neither may be used.
  if (h <= kNoSpatialChange) return h;
  for (ChangeTerm& term : swap->w1) term.weight /= h;
  const double g = wx / (2.0 * h);
  // Copied before the entries for x and y are added, because the two vectors differ only there.
  swap->w2 = swap->w1;
  swap->w1.push_back({swap->x, g + 0.5});
  swap->w1.push_back({swap->y, g - 0.5});
  swap->w2.push_back({swap->x, g - 0.5});
  swap->w2.push_back({swap->y, g + 0.5});
  return h;
}

SwapEvaluation EvaluateSpatialSwap(const SpatialPlotWeights& weights, int* const* plane, Plot a,
                                   Plot b, int v, double r, double** A, double traceA,
                                   SpatialSwap* swap, RankTwoUpdate* u, double* newValue) {
  if (SpatialSwapVector(weights, plane, a, b, swap) <= kNoSpatialChange) {
    return SwapEvaluation::kNoChange;
  }
  ApplyChangeVector(v, A, swap->w1, &u->z1);
  // w2 = w1 - e_x + e_y, so z2 = z1 - A e_x + A e_y (A symmetric).
  u->z2 = u->z1;
  const double* rowX = A[swap->x];
  const double* rowY = A[swap->y];
  double* z2 = u->z2.data();
  // Adding two rows of A costs O(v) and saves a second product with the change vector.
  for (int i = 0; i < v; ++i) z2[i] += rowY[i] - rowX[i];
  // A true result means the update was refused, so the caller must not commit it.
  if (CompleteRankTwoUpdate(v, traceA, swap->w1, swap->w2, -swap->h, swap->h, r, u, newValue)) {
    return SwapEvaluation::kSingular;
  }
  return SwapEvaluation::kEvaluated;
}

}  // namespace orv
