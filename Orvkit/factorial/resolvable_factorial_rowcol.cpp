/*
 * Proposes, evaluates and applies exchanges of two treatments inside one replicate, updating the
 * inverse of the information matrix by a rank-two correction instead of a new inversion.
 * InterchangeTreatments chooses the cells into move_ and announces them to the column and row
 * groups. EvaluateInterchange then turns that move into an exchange vector and a candidate
 * inverse, with the layout still unchanged. ApplyInterchange finally writes the swap, so
 * evaluation must come before it for the same move.
 */
#include "factorial/resolvable_factorial_rowcol.h"

#include <cmath>
#include <utility>

#include "factorial/nonres_factorial_rowcol.h"
#include "frame/numeric/matrix_services.h"
#include "frame/numeric/row_column_groups.h"
#include "platform/runtime_random.h"
#include "rowcol/resolvable_rowcol_design.h"
#include "rowcol/rowcol_design.h"

namespace orv {

void BuildResolvableRowColumnInformationMatrix(int v, int rows, int cols, int r, double** C,
                                               int*** layout) {
  BuildRowColumnInformationMatrix(v, rows, cols, r, C, layout, r);
}

void DrawReplicateCellMove(bool stageTwo, int rows, int cols, int r, int*** layout,
                           PlotExchange* m) {
  // The replicate comes first because the cells are picked within its plane. Changing the order or
  // number of draws gives another design for the same seed.
  m->rep = Rand() % r;
  // Within one replicate the treatments of two cells differ exactly when
  // the cells do: the cell draws of the row-column search.
  InterchangeTreatments(stageTwo, rows, cols, layout[m->rep], false, m);
}

void ReplicateInterchangeVector(int v, int rows, int cols, const PlotExchange& m, int*** layout,
                                double* n, double* z, int* t1, int* t2) {
  int** L = layout[m.rep];
  *t1 = L[m.line1][m.place1];
  *t2 = L[m.line2][m.place2];
  double ss = 0.0;
  for (int p = 0; p < rows; ++p) {
    for (int c = 0; c < cols; ++c) {
      const int t = L[p][c];
      // The exchanged treatments stay out of the sum and get their fixed values after the scaling.
      if (t == *t1 || t == *t2) continue;
      const double column = (c == m.place1) - (c == m.place2);
      const double row = (p == m.line1) - (p == m.line2);
      // A cell in line with both exchanged cells gets both parts. With 3 rows, 4 columns and cells
      // (0,0) and (1,1), cell (0,1) has column = -1 and row = 1, giving 1/3 - 1/4 = 1/12.
      z[t] = -column / rows - row / cols;
      ss += 2.0 * z[t] * z[t];
    }
  }
  *n = std::sqrt(ss);
  // n is 0 when no other treatment is affected, as for a diagonal exchange in a 2 x 2 replicate,
  // where the parts cancel. Dividing would then give NaN; the evaluation rejects such a move.
  if (*n > 0.0) {
    for (int t = 0; t < v; ++t) z[t] /= *n;
  }
  // After scaling, the other entries have squares summing to 1/2, so these two halves bring z to
  // unit length.
  z[*t1] = 0.5;
  z[*t2] = -0.5;
}

bool EvaluateResolvableRowColumnInterchange(int v, int rows, int cols, const PlotExchange& m,
                                            int*** layout, double** V, double** Vc,
                                            std::vector<double>* zv, RankTwoUpdate* work) {
  zv->assign(v, 0.0);
  double* z = zv->data();
  double n = 0.0;
  int t1 = 0, t2 = 0;
  ReplicateInterchangeVector(v, rows, cols, m, layout, &n, z, &t1, &t2);
  if (std::fabs(n) <= 1e-7) return false;

  // W0 = V z over the cells of the replicate (z is 0 elsewhere); V is
  // symmetric, so the rows of V serve as its columns.
  std::vector<double>& W0 = work->z1;
  std::vector<double>& W1 = work->z2;
  W0.assign(v, 0.0);
  int** L = layout[m.rep];
  for (int p = 0; p < rows; ++p) {
    for (int c = 0; c < cols; ++c) {
      const int t = L[p][c];
      if (z[t] == 0.0) continue;
      const double* row = V[t];
      for (int i = 0; i < v; ++i) W0[i] += row[i] * z[t];
    }
  }
  W1.resize(v);
  const double* V1 = V[t1];
  const double* V2 = V[t2];
  // W1 is V times z with t1 lowered and t2 raised by one, so two rows of V replace a second full
  // product.
  for (int i = 0; i < v; ++i) W1[i] = W0[i] - V1[i] + V2[i];

  double a = 0.0;
  for (int t = 0; t < v; ++t) a += z[t] * W0[t];
  const double Q00 = 1.0 / n - a;
  const double Q01 = W0[t1] - a - W0[t2];
  const double Q11 = Q01 - 1.0 / n + W0[t1] - W0[t2] - V[t1][t1] + 2.0 * V[t1][t2] - V[t2][t2];
  const double det = Q00 * Q11 - Q01 * Q01;
  // Rejecting here, before the division and the copy, leaves Vc as it was.
  if (std::fabs(det) <= kSingularCapacitance) return false;

  work->W[0][0] = Q11 / det;
  work->W[1][1] = Q00 / det;
  work->W[0][1] = work->W[1][0] = -Q01 / det;
  // The correction is made on a copy, so V still matches the layout if the caller declines the
  // move.
  CopySquareMatrix(v, V, Vc);
  CommitSpatialSwap(v, *work, Vc);
  return true;
}

ResolvableFactorialRowColumnMoves::ResolvableFactorialRowColumnMoves(int v, int rows, int cols,
                                                                     int r, int*** layout,
                                                                     bool stageTwo)
    : v_(v),
      rows_n_(rows),
      cols_n_(cols),
      r_(r),
      layout_(layout),
      stageTwo_(stageTwo),
      move_(RowColumnWalkStart()) {
  // The columns of a second stage are those of the first: fixed.
  columns_.fixed = stageTwo;
}

// The tables are built from the layout as it stands, so it must already hold the starting design.
// On failure neither direction's layout is replaced.
bool ResolvableFactorialRowColumnMoves::BuildGroups(int ncc, int ncr,
                                                    const std::vector<int>& longSizes) {
  RowColumnGroupLayout groups;
  if (!BuildRowColumnGroupLayout(rows_n_, cols_n_, r_, layout_, ncc, ncr, longSizes, {}, &groups))
    return false;
  columns_.layout = std::move(groups.columns);
  rows_.layout = std::move(groups.rows);
  return true;
}

bool ResolvableFactorialRowColumnMoves::RandomInterchange() {
  InterchangeTreatments(false);
  ApplyInterchange();
  return true;
}

void ResolvableFactorialRowColumnMoves::InterchangeTreatments(bool systematic) {
  if (systematic) {
    // The walk advances from whatever move_ holds, including a random draw, so a walk with a
    // defined start needs move_ reset first.
    StepRowColumnWalk(stageTwo_, rows_n_, cols_n_, r_, &move_);
  } else {
    DrawReplicateCellMove(stageTwo_, rows_n_, cols_n_, r_, layout_, &move_);
  }
  const PlotExchange& m = move_;
  // Both treatments are saved now, which lets ApplyInterchange overwrite the two cells in turn
  // without losing one.
  t1_ = layout_[m.rep][m.line1][m.place1];
  t2_ = layout_[m.rep][m.line2][m.place2];
  columns_.Propose(m.rep, m.line1, m.place1, m.line2, m.place2, t1_, t2_);
  rows_.Propose(m.rep, m.line1, m.place1, m.line2, m.place2, t1_, t2_);
}

bool ResolvableFactorialRowColumnMoves::EvaluateInterchange(double** M, double** Mc) {
  return EvaluateResolvableRowColumnInterchange(v_, rows_n_, cols_n_, move_, layout_, M, Mc, &z_,
                                                &work_);
}

void ResolvableFactorialRowColumnMoves::ApplyInterchange() {
  const PlotExchange& m = move_;
  layout_[m.rep][m.line2][m.place2] = t1_;
  layout_[m.rep][m.line1][m.place1] = t2_;
  columns_.Apply(m.rep, m.line1, m.place1, m.line2, m.place2);
  rows_.Apply(m.rep, m.line1, m.place1, m.line2, m.place2);
}

void ResolvableFactorialRowColumnMoves::StoreDesign() {
  for (int i = 0; i < r_; ++i) StoreOutputReplicate(i, rows_n_, cols_n_, layout_[i]);
}

}  // namespace orv
