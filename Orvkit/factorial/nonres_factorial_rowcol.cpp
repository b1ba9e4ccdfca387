/*
 * Proposes, scores and carries out exchanges of two cells in a row-column layout, keeping the row
 * and column counts Xr and Xc in step with it. BuildInformation has to come first: it fills the
 * counts, the matrix C and the flag without which the moves are refused. A step then proposes an
 * exchange, evaluates it against the kept inverse M and, if it is accepted, applies it. The
 * proposal waits in move_ between these calls, and the layout is the caller's array, changed in
 * place.
 */
#include "factorial/nonres_factorial_rowcol.h"

#include <algorithm>
#include <vector>

#include "blocks/block_services.h"
#include "blocks/nonres_block_design.h"
#include "frame/numeric/count_services.h"

namespace orv {
namespace {

// Adds the within-line concurrences of the cells (line, 0 .. len - 1) to
// T, each pair of cells (a cell with itself included) as `weight`, once
// more for a pair of distinct cells holding one treatment: T += X X' w.
template <typename Cell>
void AddLineConcurrences(int lines, int len, Cell cell, double weight, double** T) {
  for (int line = 0; line < lines; ++line) {
    for (int i = 0; i < len; ++i) {
      const int s = cell(line, i);
      for (int l = 0; l <= i; ++l) {
        const int t = cell(line, l);
        T[s][t] += weight;
        // l stops at i, so a pair of distinct cells is met once, while X X' counts it in both
        // orders. A line holding s, s, u gives T[s][s] two self pairs and one doubled pair: 4
        // weight, the square of its count 2.
        if (s == t && i != l) T[s][t] += weight;
        // The mirror entry is kept equal at once, so a later pair of s and t adds to the full sum
        // whichever of them comes first.
        T[t][s] = T[s][t];
      }
    }
  }
}

}  // namespace

void BuildRowColumnIncidence(int v, int rows, int cols, int** layout, double** Xr, double** Xc) {
  for (int t = 0; t < v; ++t) {
    std::fill_n(Xr[t], rows, 0.0);
    std::fill_n(Xc[t], cols, 0.0);
  }
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      Xc[layout[i][j]][j] += 1.0;
      Xr[layout[i][j]][i] += 1.0;
    }
  }
}

void BuildRowColumnInformationMatrix(int v, int rows, int cols, int r, double** C,
                                     int** layout) {
  BuildRowColumnInformationMatrix(v, rows, cols, r, C, &layout, 1);
}

void BuildRowColumnInformationMatrix(int v, int rows, int cols, int r, double** C,
                                     int** const* layouts, int count) {
  std::vector<double> cells(static_cast<size_t>(v) * v, 0.0);
  std::vector<double*> T(v);
  for (int t = 0; t < v; ++t) T[t] = cells.data() + static_cast<size_t>(t) * v;
  for (int a = 0; a < count; ++a) {
    int** layout = layouts[a];
    AddLineConcurrences(cols, rows, [layout](int col, int i) { return layout[i][col]; },
                        1.0 / rows, T.data());
    AddLineConcurrences(rows, cols, [layout](int row, int j) { return layout[row][j]; },
                        1.0 / cols, T.data());
  }
  // With each treatment in r cells a row of T sums to 2 r here, r from the columns and r from the
  // rows. Taking r / v off its v entries leaves r, so each row of C sums to v. For v = 6 in 3 x 4
  // with r = 2: 4 - 6 / 3 = 2.
  const double mean = static_cast<double>(r) / v;
  for (int i = 0; i < v; ++i) {
    for (int j = 0; j < v; ++j) T[i][j] -= mean;
  }
  for (int i = 0; i < v; ++i) {
    C[i][i] = r - T[i][i] + 1.0;
    for (int j = i + 1; j < v; ++j) C[i][j] = C[j][i] = 1.0 - T[i][j];
  }
}

void InterchangeRowColumnCells(bool stageTwo, int rows, int cols, int** layout, bool systematic,
                               PlotExchange* move) {
  if (stageTwo || !systematic) {
    InterchangeTreatments(stageTwo, rows, cols, layout, systematic, move);
    return;
  }
  // The block walk over rows as positions and columns as blocks; pairs of
  // one column are admitted too.
  PlotExchange& m = *move;
  // Without two cells of different treatments this loop would not end. t1 and t2 are recorded in
  // the move because ApplyRowColumnInterchange writes them back from there.
  do {
    AdvanceBlockWalk(rows, cols, &m);
    m.t1 = layout[m.line1][m.place1];
    m.t2 = layout[m.line2][m.place2];
  } while (m.t1 == m.t2);
}

void ApplyRowColumnInterchange(const PlotExchange& m, int** layout, double** Xr, double** Xc) {
  // The treatments come from the proposal, so neither write needs a temporary; the layout must not
  // have changed since the move was drawn.
  layout[m.line2][m.place2] = m.t1;
  layout[m.line1][m.place1] = m.t2;
  ExchangeIncidences(m.t1, m.place1, m.t2, m.place2, Xc);
  ExchangeIncidences(m.t1, m.line1, m.t2, m.line2, Xr);
}

void RowColumnInterchangeVector(int v, int rows, int cols, const PlotExchange& m, int** layout,
                                double a[2], double** U, double* gc, double* gr, int* t1, int* t2,
                                double** Xr, double** Xc, int* count) {
  const int r1 = m.line1, r2 = m.line2, c1 = m.place1, c2 = m.place2;
  *t1 = layout[r1][c1];
  *t2 = layout[r2][c2];
  std::fill_n(gc, v, 0.0);
  std::fill_n(gr, v, 0.0);
  // An exchange within one column leaves the column counts alone, so gc stays 0, and likewise gr
  // within one row. The two parts need separate vectors because the callbacks assign their entries
  // instead of adding to them.
  if (c1 != c2) {
    ExchangeChangeVector(
        rows, [layout](int col, int i) { return layout[i][col]; }, c1, c2, *t1, *t2, Xc,
        [gc](int t, double g) { gc[t] = g; });
  }
  if (r1 != r2) {
    ExchangeChangeVector(
        cols, [layout](int row, int j) { return layout[row][j]; }, r1, r2, *t1, *t2, Xr,
        [gr](int t, double g) { gr[t] = g; });
  }
  for (int t = 0; t < v; ++t) U[t][0] = gc[t] + gr[t];
  InterchangeUpdateVectors(v, *t1, *t2, a, U, count);
}

FactorialRowColumnMoves::FactorialRowColumnMoves(int v, int rows, int cols, int r, int** layout,
                                                 bool stageTwo)
    : v_(v),
      rows_(rows),
      cols_(cols),
      r_(r),
      layout_(layout),
      stageTwo_(stageTwo),
      Xr_(v, rows),
      Xc_(v, cols),
      gc_(v),
      gr_(v),
      U_(v, 2),
      move_(RowColumnDescentStart()) {}

void FactorialRowColumnMoves::BuildInformation(double** C) {
  // Until this has run the flag is false and proposals do nothing. Exchanges only permute cells,
  // within a column in a second stage, so the answer holds for later moves.
  exchangeable_ = HasExchangeablePair(rows_, cols_, layout_, stageTwo_);
  BuildRowColumnIncidence(v_, rows_, cols_, layout_, Xr_.rows(), Xc_.rows());
  BuildRowColumnInformationMatrix(v_, rows_, cols_, r_, C, layout_);
}

bool FactorialRowColumnMoves::RandomInterchange() {
  if (!exchangeable_) return false;
  InterchangeRowColumnCells(stageTwo_, rows_, cols_, layout_, false, &move_);
  // Carried out unscored: an inverse the caller keeps no longer belongs to the layout after this.
  ApplyRowColumnInterchange(move_, layout_, Xr_.rows(), Xc_.rows());
  return true;
}

void FactorialRowColumnMoves::InterchangeTreatments(bool systematic) {
  if (exchangeable_) InterchangeRowColumnCells(stageTwo_, rows_, cols_, layout_, systematic, &move_);
}

bool FactorialRowColumnMoves::EvaluateInterchange(double** M, double** Mc) {
  if (!exchangeable_) return false;
  double a[2];
  int t1 = 0, t2 = 0, count = 0;
  RowColumnInterchangeVector(v_, rows_, cols_, move_, layout_, a, U_.rows(), gc_.data(),
                             gr_.data(), &t1, &t2, Xr_.rows(), Xc_.rows(), &count);
  // The vectors vanish outside the treatments g touches (t1 and t2 always).
  support_.clear();
  // gc and gr are tested apart, so a treatment where they cancel is still listed, which merely
  // widens the support.
  for (int t = 0; t < v_; ++t)
    if (gc_[t] != 0.0 || gr_[t] != 0.0 || t == t1 || t == t2) support_.push_back(t);
  return candidate_.Evaluate(v_, M, a, U_.rows(), count, support_, Mc);
}

void FactorialRowColumnMoves::ApplyInterchange() {
  ApplyRowColumnInterchange(move_, layout_, Xr_.rows(), Xc_.rows());
}

void FactorialRowColumnMoves::StoreDesign() { StoreOutputReplicate(0, rows_, cols_, layout_); }

}  // namespace orv
