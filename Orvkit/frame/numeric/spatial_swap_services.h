#pragma once
// The spatial criterion shared by the spatial block and row-column stages,
// and the exact update of its inverse after an exchange of two plots.
//
// A replicate is an array of k rows and s columns of plots (for a block
// design: k positions within each of s blocks). Plots (i, j) and (i', j')
// of one replicate are neighbours with weight MR[i][i'] MC[j][j'], where MR
// and MC are spatial variance models (frame/numeric/spatial_services.h); a block
// design has MC = I, so plots of different blocks are not neighbours. The
// spatial information matrix of a design is
//   C = r I - Q,  Q[x][y] = Σ over replicates and ordered pairs of plots
//                           holding x and y of their weight,
// a weighted Laplacian: moving plots within their block (or whole rows and
// columns) never changes whether it is singular. A search keeps
// A = (C + J)^-1 and the value V = r (tr A - 1/v) (smaller is better); the
// efficiency factor is E = (v - 1) / V.
//
// Exchanging x at plot a with y at plot b of one replicate changes C + J by
// h (w2 w2' - w1 w1'), w2 = w1 - e_x + e_y, with the normalised swap vector
// w1 of SpatialSwapVector: the rank-two update of
// frame/numeric/rank_two_update_services.h with d1 = -h and d2 = h evaluates it in
// O(v) per changed entry and CommitSpatialSwap applies it in O(v^2).
//
// Typical use by a search:
//
//   SpatialSwap swap;
//   RankTwoUpdate u;
//   double next;
//   if (EvaluateSpatialSwap(weights, plane, a, b, v, r, A, trace, &swap, &u, &next) ==
//       SwapEvaluation::kEvaluated && next < value) {
//     trace = CommitSpatialSwap(v, u, A);
//     std::swap(plane[a.row][a.column], plane[b.row][b.column]);
//   }
#include <utility>

#include "frame/numeric/rank_two_update_services.h"
#include "frame/numeric/work_poll.h"
#include "frame/records/row_tables.h"

namespace orv {

// A swap vector whose norm h is at or below this changes nothing.
constexpr double kNoSpatialChange = 1e-7;

// The plot weights of one replicate of k rows and s columns.
class SpatialPlotWeights {
 public:
  // A block design: the model over the k positions of a block, s blocks that
  // are not neighbours (MC = I).
  static SpatialPlotWeights WithinBlocks(int type, double rho, int k, int s);
  // A row-column design: the model over the k rows and over the s columns.
  static SpatialPlotWeights RowsByColumns(int type, double rho, int k, int s);

  int Rows() const { return rows_.rowCount(); }
  int Columns() const { return columns_; }
  double Row(int i, int i2) const { return rows_[i][i2]; }
  double Column(int j, int j2) const {
    return blocks_ ? (j == j2 ? 1.0 : 0.0) : columnModel_[j][j2];
  }
  double Weight(int i, int j, int i2, int j2) const { return Row(i, i2) * Column(j, j2); }
  bool WithinBlocksOnly() const { return blocks_; }

  // The bound of the spatial efficiency factor for v treatments,
  // v (n - tr W) / (n (v - 1)) with n plots per block (block design:
  // n = k, tr W = tr M) or per replicate (n = k s, tr W = tr MR tr MC).
  double UpperBound(int v) const;

 private:
  OwnedRows<double> rows_;
  OwnedRows<double> columnModel_;
  int columns_ = 0;
  bool blocks_ = true;
};

// C + J of the layout (R replicate planes of k x s treatment codes,
// layout[q][i][j]) into the v x v target; codes outside 0..v-1 are left out.
void BuildSpatialInformationMatrix(int v, int R, double r, int*** layout,
                                   const SpatialPlotWeights& weights, double** target);

// The value r (tr A - 1/v) of a kept inverse.
inline double SpatialValue(int v, double r, double traceA) { return r * (traceA - 1.0 / v); }

// The kept inverse of a layout from scratch: C + J built into A (v x v) and
// inverted in place, with *traceA and *value = SpatialValue. False, leaving
// both unset, when C + J is singular (a failed work allocation sets
// *outOfMemory) or when the poll (asked every few milliseconds of the
// inverse) stopped it.
bool InvertSpatialInformationMatrix(int v, int R, double r, int*** layout,
                                    const SpatialPlotWeights& weights, double** A, double* traceA,
                                    double* value, bool* outOfMemory, WorkPoll* poll = nullptr);

// What the layout searches of the spatial stages keep: their sizes (with
// at least v, R and r), the layout (R replicate planes of the weights' rows
// x columns treatment codes), the plot weights, and the inverse
// A = (C + J)^-1 of the spatial information matrix with its trace and the
// value r (tr A - 1/v).
template <typename SizesT>
class SpatialLayoutState {
 public:
  const SizesT& Sizes() const { return sizes_; }
  const SpatialPlotWeights& Weights() const { return weights_; }
  // The layout, layout[replicate][row][column]; filled before the start.
  int*** Layout() { return layout_.planes(); }
  const OwnedCube<int>& LayoutTable() const { return layout_; }
  // r (tr A - 1/v) of the layout, and (v - 1) / value.
  double Value() const { return value_; }
  double Efficiency() const { return (sizes_.v - 1) / value_; }
  double** Inverse() { return inverse_.rows(); }
  double InverseTrace() const { return trace_; }
  // The poll of every rebuild of A (the start's, and any a move needs): a
  // Stop or the time limit ends the O(v^3) inverse within milliseconds.
  void SetWorkPoll(WorkPoll* poll) { poll_ = poll; }

 protected:
  SpatialLayoutState(const SizesT& sizes, SpatialPlotWeights weights)
      : sizes_(sizes),
        weights_(std::move(weights)),
        layout_(sizes.R, weights_.Rows(), weights_.Columns()),
        inverse_(sizes.v, sizes.v) {}

  // A, its trace and the value from the layout; false when singular or
  // stopped by the poll.
  bool Rebuild(bool* outOfMemory) {
    return InvertSpatialInformationMatrix(sizes_.v, sizes_.R, sizes_.r, layout_.planes(), weights_,
                                          inverse_.rows(), &trace_, &value_, outOfMemory, poll_);
  }

  SizesT sizes_;
  SpatialPlotWeights weights_;
  OwnedCube<int> layout_;
  OwnedRows<double> inverse_;
  double trace_ = 0.0;
  double value_ = 0.0;
  WorkPoll* poll_ = nullptr;
};

struct Plot {
  int row;
  int column;
};

// An exchange of two plots of one replicate, as the update needs it.
struct SpatialSwap {
  int x = 0;  // treatment at the first plot
  int y = 0;  // treatment at the second plot
  double h = 0.0;
  ChangeVector w1, w2;
};

// The swap vector of exchanging the treatments x at plot a and y at plot b
// of the replicate plane (k x s treatment codes). With
//   w[x] = W(b, b) - W(a, a),  w[y] = 0,
//   w[t] = W(b, p) - W(a, p)   for t at any other plot p,
// h = sqrt(w[x]^2 + 2 Σ_t w[t]^2); normalised, w1[x] = w[x]/(2h) + 1/2,
// w1[y] = w[x]/(2h) - 1/2 and w1[t] = w[t]/h (zero entries are left out).
// Fills swap and returns h.
double SpatialSwapVector(const SpatialPlotWeights& weights, int* const* plane, Plot a, Plot b,
                         SpatialSwap* swap);

enum class SwapEvaluation {
  kEvaluated,  // *newValue holds the value after the exchange, u its update
  kNoChange,   // h <= kNoSpatialChange: the exchange leaves C as it is
  kSingular,   // |capacitance det| <= kSingularCapacitance
};

// SpatialSwapVector, then the rank-two update of A (v x v, trace traceA):
// z1 = A w1, z2 = z1 - A e_x + A e_y, and *newValue = r (tr A' - 1/v). An
// exchange that is not kEvaluated is refused by the searches.
SwapEvaluation EvaluateSpatialSwap(const SpatialPlotWeights& weights, int* const* plane, Plot a,
                                   Plot b, int v, double r, double** A, double traceA,
                                   SpatialSwap* swap, RankTwoUpdate* u, double* newValue);

}  // namespace orv
