#pragma once
// Algebra and moves of the non-resolvable factorial row-column search: v
// treatments in a rows x cols layout, each in r cells (rows cols = v r).
//
// Xr (v x rows) and Xc (v x cols) count each treatment's cells per row and
// per column. The search keeps the inverse of
//   C = r I - Xc Xc' / rows - Xr Xr' / cols + (r / v) J + J,
// the treatment information matrix after eliminating rows and columns
// (r J / v = r^2 J / (rows cols) is the mean's correction under equal
// replication) plus J, which is regular exactly when the design is
// connected and leaves every contrast's variance as it is.
//
// Exchanging t1 at (r1, c1) with t2 at (r2, c2) changes the column part of
// C as a block exchange between columns c1 and c2 (blocks of rows cells)
// and the row part as one between rows r1 and r2 (blocks of cols cells).
// Their change vectors add up to g = gc + gr, and C changes by
// -a0 u0 u0' - a1 u1 u1' with (a, u) formed from g as for a block exchange.
// A second stage keeps the columns of the first stage's block design and
// exchanges only cells of one column.
#include <cstdint>
#include <vector>

#include "factorial/factorial_search.h"
#include "frame/records/row_tables.h"
#include "rowcol/rowcol_design.h"

namespace orv {

// Xr, Xc := 0, then each cell counts in its row and its column.
void BuildRowColumnIncidence(int v, int rows, int cols, int** layout, double** Xr, double** Xc);

// C (v x v) := r I - Xc Xc' / rows - Xr Xr' / cols + (r / v) J + J from the
// layout: the within-column and within-row concurrences are summed as
// 1 / rows and 1 / cols per pair of cells (a cell with itself once, a pair
// of cells holding one treatment twice), reduced by r / v, and
// C = 1 - T off the diagonal, r - T + 1 on it.
void BuildRowColumnInformationMatrix(int v, int rows, int cols, int r, double** C,
                                     int** layout);
// The same with T summed over count layouts (the replicates of a resolvable
// row-column design, r in all).
void BuildRowColumnInformationMatrix(int v, int rows, int cols, int r, double** C,
                                     int** const* layouts, int count);

// The descent's walk starts with every counter 0 but line2 = 2.
inline PlotExchange RowColumnDescentStart() {
  PlotExchange m;
  m.line2 = 2;
  return m;
}

// The next exchange of two cells holding different treatments, within one
// column when stageTwo (the moves of the row-column search,
// rowcol/rowcol_design.h, whose random draws and within-column walk these
// are). The systematic walk of any two cells (the block walk, rows as
// positions and columns as blocks) turns line2 fastest (from line1), then
// line1, then place2 (from place1), then place1, skipping pairs of equal
// treatments.
// The layout must hold an exchangeable pair (HasExchangeablePair).
void InterchangeRowColumnCells(bool stageTwo, int rows, int cols, int** layout, bool systematic,
                               PlotExchange* move);

// Carries the exchange out in the layout and both incidences.
void ApplyRowColumnInterchange(const PlotExchange& m, int** layout, double** Xr, double** Xc);

// The change vector of the exchange m of cells (line1, place1) and (line2,
// place2) (counts before it): column part when the columns differ, row part
// when the rows differ, into gc and gr (v entries each, cleared first),
// g = gc + gr into column 0 of U (v rows of 2); then the update vectors of
// g (InterchangeUpdateVectors, blocks/block_services.h). *t1, *t2 := the
// two cells' treatments in layout.
void RowColumnInterchangeVector(int v, int rows, int cols, const PlotExchange& m, int** layout,
                                double a[2], double** U, double* gc, double* gr, int* t1, int* t2,
                                double** Xr, double** Xc, int* count);

// The class operations of the non-resolvable factorial row-column search.
class FactorialRowColumnMoves : public ConnectableFactorialMoves {
 public:
  FactorialRowColumnMoves(int v, int rows, int cols, int r, int** layout, bool stageTwo);

  void BuildInformation(double** C) override;
  bool RandomInterchange() override;

  void InterchangeTreatments(bool systematic) override;
  bool EvaluateInterchange(double** M, double** Mc) override;
  void ApplyInterchange() override;
  void ResetCounters() override { move_ = PlotExchange(); }
  void StartDescentWalk() override { move_ = RowColumnDescentStart(); }
  // Replicate 0 of g_OutputDesign := the layout.
  void StoreDesign() override;

  const PlotExchange& Move() const { return move_; }
  double** RowIncidence() { return Xr_.rows(); }
  double** ColumnIncidence() { return Xc_.rows(); }

 private:
  int v_, rows_, cols_, r_;
  int** layout_;
  bool stageTwo_;
  OwnedRows<double> Xr_, Xc_;
  std::vector<double> gc_, gr_;
  OwnedRows<double> U_;
  std::vector<int> support_;
  CandidateInverse candidate_;
  PlotExchange move_;
  // The layout holds two cells (of one column, in a second stage) with
  // different treatments; the moves keep it so.
  bool exchangeable_ = false;
};

}  // namespace orv
