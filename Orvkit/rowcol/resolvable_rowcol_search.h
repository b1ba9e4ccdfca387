#pragma once
// The state of one resolvable row-column search: the design, its contiguous
// and nested group layouts with their counts and criteria, and the stratum
// tables with the criteria c[3] (row-column, columns, rows), all kept
// current exchange by exchange.
//
// Objective (minimised):
//   F = (WRC c[0] + WC c[1] + WR c[2]) / (k^2 s^2)
//       + columnWeight C + rowWeight R + nestedWeight N,
// C and R the column and row contiguity criteria, N the nested criterion
// (the sum of the squared counts of the nested groups in every row and
// every column of every replicate), each 0 when its requirement is off.
// The pre-search (frame/search/latinize_groups.h) sees only the group terms.
//
// A move is drawn (Draw: the pair, its treatments and group deltas),
// evaluated (ObjectiveAfter: the stratum criteria in O(r)) and, when
// accepted, made (Apply).
#include <cstdint>
#include <functional>
#include <vector>

#include "frame/search/interchange_search.h"
#include "frame/search/latinize_groups.h"
#include "frame/numeric/row_column_groups.h"
#include "frame/records/row_tables.h"
#include "rowcol/resolvable_rowcol_design.h"
#include "rowcol/stratum_criteria.h"

namespace orv {

struct ResolvableRowColumnSizes {
  int v = 0, k = 0, s = 0, r = 0;
  // Exchanges only within a column (a second stage).
  bool withinColumn = false;
  // Stratum weights of the row-column, column and row strata.
  double WRC = 1.0, WC = 0.0, WR = 0.0;
};

struct ResolvableRowColumnGroups {
  bool columns = false;  // Contiguous_by_columns
  bool rows = false;     // Contiguous_by_rows
  bool nested = false;
  int ncc = 1, ncr = 1;
  std::vector<int> stacks;       // long column group sizes, r in all
  std::vector<int> nestedSizes;  // consecutive treatments per nested group
  double columnWeight = 0.5, rowWeight = 0.5, nestedWeight = 10.0;
};

// Where a contiguity criterion counts as at its bound.
constexpr double kGroupBoundTolerance = 1e-7;
// The bound of a contiguity requirement that is off.
constexpr double kNoContiguityBound = 999999.0;

class ResolvableRowColumnSearch : public LatinizeSubject {
 public:
  // Allocates the work state (std::bad_alloc when it cannot).
  ResolvableRowColumnSearch(const ResolvableRowColumnSizes& sizes,
                            const ResolvableRowColumnGroups& groups);

  int*** Design() { return design_.planes(); }
  const ResolvableRowColumnSizes& sizes() const { return z_; }
  const ResolvableRowColumnGroups& groups() const { return g_; }

  // The group layouts, counts, criteria and bounds of the current design;
  // false when the stacks do not fit the replicates.
  bool BuildGroups();
  // The stratum tables and criteria of the current design; false once the
  // poll stopped their building.
  bool BuildStrata(WorkPoll* poll = nullptr);

  double ColumnCriterion() const { return C_; }
  double RowCriterion() const { return R_; }
  double NestedCriterion() const { return N_; }
  double ColumnBound() const { return columnBound_; }
  double RowBound() const { return rowBound_; }
  // Both contiguity criteria within 1e-7 of their bounds.
  bool AtBounds() const;
  const double* Criteria() const { return c_; }
  double Objective() const { return StrataTerm(c_) + GroupTerms(C_, R_, N_); }
  // [0] row-column, [1] columns, [2] rows.
  void Efficiencies(double out[3]) {
    ExactStratumEfficiencies(strata_, z_.v, z_.k, z_.s, z_.r, design_.planes(), out);
  }
  // One stratum's (a, b as for `StratumEfficiency`); 0.0 when the poll stopped.
  double Efficiency(double a, double b, WorkPoll* poll = nullptr) {
    return StratumEfficiency(strata_, z_.v, z_.k, z_.s, z_.r, design_.planes(), a, b, poll);
  }

  // The walks: where each descent starts, and the coldest level's reset.
  void StartWalk() { move_ = RowColumnWalkStart(); }
  void ResetWalk() { move_ = PlotExchange{}; }
  // The next exchange, its treatments and its group deltas.
  void Draw(bool systematic);
  // The objective after the drawn exchange.
  double ObjectiveAfter();
  // Makes the drawn exchange (after ObjectiveAfter) everywhere.
  void Apply();
  const PlotExchange& LastMove() const { return move_; }

  // The pre-search's view.
  double ProposeGroupInterchange(bool systematic) override;
  void ApplyGroupInterchange() override { ApplyGroups(); }
  double GroupValue() const override { return GroupTerms(C_, R_, N_); }
  bool AtGroupBounds() const override { return AtBounds(); }
  void ResetGroupWalk() override { ResetWalk(); }

  // What the tests compare with builders from scratch.
  const RowColumnGroupLayout& Layout() const { return layout_; }
  int*** ColumnCounts() { return columnCounts_.planes(); }
  int*** RowCounts() { return rowCounts_.planes(); }
  StratumTables& Strata() { return strata_; }

 private:
  double StrataTerm(const double c[3]) const;
  double GroupTerms(double C, double R, double N) const;
  // The exchange in the design, the layouts and the group counts.
  void ApplyGroups();

  ResolvableRowColumnSizes z_;
  ResolvableRowColumnGroups g_;
  OwnedCube<int> design_;
  RowColumnGroupLayout layout_;
  OwnedCube<int> columnCounts_;     // [stack][column group][treatment]
  OwnedCube<int> rowCounts_;        // [long row group][row group][treatment]
  OwnedCube<int> nestedColumns_;    // [replicate][column][nested group]
  OwnedCube<int> nestedRows_;       // [replicate][row][nested group]
  double C_ = 0.0, R_ = 0.0, N_ = 0.0;
  double columnBound_ = kNoContiguityBound, rowBound_ = kNoContiguityBound;
  StratumTables strata_;
  double c_[3] = {};

  // The drawn exchange.
  PlotExchange move_ = RowColumnWalkStart();
  int t1_ = 0, t2_ = 0;
  double dC_ = 0.0, dR_ = 0.0, dN_ = 0.0;
  double next_[3] = {};
};

// The search's moves as the skeleton drives them. The record-best step
// (record) runs only for designs at both contiguity bounds: in the descent
// every 50 accepted exchanges, in the annealing after every accepted
// exchange the annealing offers. The annealing turns to the systematic walk
// once exp(-dmin / (T / c)) < 1e-7 for the temperature T before the chain.
class ResolvableRowColumnMoves : public InterchangeMoves {
 public:
  static constexpr int kDescentRecordInterval = 50;

  ResolvableRowColumnMoves(ResolvableRowColumnSearch& search, std::function<void(double)> record)
      : search_(search), record_(std::move(record)) {}

  // The annealing starts; dmin is its smallest worsening.
  void BeginAnnealing(double dmin) {
    annealing_ = true;
    dmin_ = dmin;
  }

  Proposal Propose(bool systematic, double* value) override {
    search_.Draw(systematic);
    *value = search_.ObjectiveAfter();
    return Proposal::kValid;
  }
  bool Accept(double) override {
    search_.Apply();
    return true;
  }
  bool RecordBest(double value) override;
  void ResetCounters() override { search_.ResetWalk(); }
  bool BeginsSystematicWalk(const AnnealingSchedule& schedule) override;

 private:
  ResolvableRowColumnSearch& search_;
  std::function<void(double)> record_;
  bool annealing_ = false;
  double dmin_ = 0.0;
  int accepted_ = 0;
};

}  // namespace orv
