#pragma once
// Algebra and moves of the resolvable factorial row-column search: r
// replicates, each an array of rows x cols cells holding the v = rows cols
// treatments once, as layout[replicate][row][column].
//
// The search keeps V, the generalised inverse of the treatment information
// matrix after eliminating the rows and columns of every replicate,
//   C = r I - T + (r / v) J,
// T the within-column concurrences over rows plus the within-row ones over
// cols (each cell paired with itself too), summed over the replicates: the
// row-column matrix of factorial/nonres_factorial_rowcol.h, replicate by
// replicate. C + J is regular exactly when the design is connected, and
// V = (C + J)^-1 - J / v^2.
//
// An exchange of t1 at (line1, place1) with t2 at (line2, place2) of replicate
// rep changes C by n (z- z-' - z z'), with the exchange vector z of
// ReplicateInterchangeVector (z- = z - e(t1) + e(t2)); with W0 = V z,
// W1 = V z- and a = z'W0,
//   Q = [ 1/n - a                       W0[t1] - a - W0[t2] ]
//       [ W0[t1] - a - W0[t2]           Q01 - 1/n + W0[t1] - W0[t2]
//                                         - V[t1][t1] + 2 V[t1][t2] - V[t2][t2] ]
// and the Woodbury identity gives V' = V + W Q^-1 W' (W = [W0 W1]).
//
// In a second stage (stageTwo) the layout holds the first stage's blocks
// as columns and every move exchanges two cells of one column.
#include <cstdint>
#include <vector>

#include "factorial/contiguous_group_terms.h"
#include "factorial/factorial_search.h"
#include "frame/numeric/rank_two_update_services.h"
#include "frame/records/plot_exchange.h"
#include "rowcol/resolvable_rowcol_design.h"

namespace orv {

// C + J of the layout (r replicates): C[t][t] = r - T[t][t] + r / v + 1 and
// C[t][u] = r / v - T[t][u] + 1.
void BuildResolvableRowColumnInformationMatrix(int v, int rows, int cols, int r, double** C,
                                               int*** layout);

// A move exchanges two cells (line, place) = (row, column) of replicate rep.
// The systematic walk, within one column when stageTwo, is that of the
// resolvable row-column search (StepRowColumnWalk from RowColumnWalkStart,
// rowcol/resolvable_rowcol_design.h).
// A random move: rep, line1, place1, then line2 and (without stageTwo)
// place2 again until the cells differ; the draws in this order.
void DrawReplicateCellMove(bool stageTwo, int rows, int cols, int r, int*** layout,
                           PlotExchange* m);

// The exchange vector of the move: over the other cells (p, c) of the
// replicate z[t] = -([c = place1] - [c = place2]) / rows - ([p = line1] - [p = line2]) / cols,
// n = sqrt(2 sum z[t]^2), then z[t] /= n and z[t1] = 1/2, z[t2] = -1/2.
// Every entry of z is written.
void ReplicateInterchangeVector(int v, int rows, int cols, const PlotExchange& m, int*** layout,
                                double* n, double* z, int* t1, int* t2);

// The inverse after the move into Vc: false when |n| <= 1e-7 or
// |det Q| <= 0.01 (Vc then not written). work keeps W0, W1 and Q^-1, z the
// exchange vector. Neither the layout nor V changes.
bool EvaluateResolvableRowColumnInterchange(int v, int rows, int cols, const PlotExchange& m,
                                            int*** layout, double** V, double** Vc,
                                            std::vector<double>* z, RankTwoUpdate* work);

// The class operations of CRESFACTROWCOLRunDialog on its layout, with its
// contiguous column and row groups.
class ResolvableFactorialRowColumnMoves : public GroupedFactorialMoves {
 public:
  ResolvableFactorialRowColumnMoves(int v, int rows, int cols, int r, int*** layout,
                                    bool stageTwo);

  // BuildContiguousGroupMaps: the joined column layout and plot maps of
  // column groups of ncc over the long column groups, and the joined row
  // layout and maps of row groups of ncr over the long row groups (the
  // i-th replicates of the long column groups); false when the groups do
  // not fit the layout.
  bool BuildGroups(int ncc, int ncr, const std::vector<int>& longSizes);
  ContiguousDirection& Columns() { return columns_; }
  ContiguousDirection& Rows() { return rows_; }
  // The weighted criteria of the current design.
  double GroupValue() const override { return columns_.Term() + rows_.Term(); }

  void BuildInformation(double** C) override {
    BuildResolvableRowColumnInformationMatrix(v_, rows_n_, cols_n_, r_, C, layout_);
  }
  bool RandomInterchange() override;

  void InterchangeTreatments(bool systematic) override;
  bool EvaluateInterchange(double** M, double** Mc) override;
  void ApplyInterchange() override;
  void ResetCounters() override { move_ = PlotExchange{}; }
  void StartDescentWalk() override { move_ = RowColumnWalkStart(); }
  // Every replicate of g_OutputDesign := the layout.
  void StoreDesign() override;
  double GroupTerms() override { return columns_.ProposedTerm() + rows_.ProposedTerm(); }
  bool OffersRecord() const override { return columns_.AtBound() && rows_.AtBound(); }

  const PlotExchange& Move() const { return move_; }

 private:
  int v_, rows_n_, cols_n_, r_;
  int*** layout_;
  bool stageTwo_;
  PlotExchange move_;
  int t1_ = 0, t2_ = 0;
  ContiguousDirection columns_, rows_;
  std::vector<double> z_;
  RankTwoUpdate work_;
};

}  // namespace orv
