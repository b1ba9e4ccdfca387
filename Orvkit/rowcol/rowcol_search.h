#pragma once
// The state of a non-resolvable row-column search: the layout, its row and
// column concurrence matrices with the moments of the three strata, and
// with nested treatment groups the group layout and its row and column
// group counts. A move is evaluated in O(p + c) and leaves the concurrences
// as if made; `Accept` completes it, `Reject` undoes it.
//
// Objective (smaller is better), with the stratum weights 1, 0, 0:
//   V = sum over s of w[s] (S[s] / r + T[s]) + nestedWeight x nested value,
// the nested value the sum over rows and columns of n (n + 1) / 2 over the
// group counts n (0 without nested groups).
#include <cstdint>
#include <functional>

#include "frame/search/interchange_search.h"
#include "frame/records/row_tables.h"
#include "rowcol/rowcol_design.h"

namespace orv {

class RowColumnSearch {
 public:
  // Weights of the row-column, column and row strata in the objective.
  static constexpr double kWeights[3] = {1.0, 0.0, 0.0};

  // A search of v treatments in p x c plots, r times each. withinColumn:
  // exchanges only within a column (a second stage keeping its columns).
  // groupSizes: the nested groups (null: none), nestedWeight their weight.
  // The v x v concurrence tables are filled with the poll (those of 4,000
  // treatments take a second): Built() is false when it stopped the fill,
  // and the search is then not to be used.
  RowColumnSearch(int v, int p, int c, int r, bool withinColumn, const int* groupSizes,
                  int groups, double nestedWeight, WorkPoll* poll = nullptr);
  bool Built() const { return built_; }

  // The start layout (p rows of c): concurrences, moments and group counts.
  // False when the poll stopped the row concurrences (long rows take
  // c^2 / 2 steps each); the search is then not to be used.
  bool Start(int** layout, WorkPoll* poll = nullptr);

  // The objective of the current layout.
  double Value() const { return ObjectiveOf(T_, S_, nested_); }

  // Proposes the next exchange (systematic walk or random draw) and returns
  // its objective; the concurrences are left as if it were made.
  double Propose(bool systematic);
  void Accept();
  void Reject();

  // The descent's walk starts at four random counters (r1, c1, r2, c2).
  void RandomWalkStart();
  // The coldest level's walk starts at plot (0, 0).
  void ResetWalk() { move_ = PlotExchange{}; }

  // True when the move has a pair of different treatments to exchange.
  bool CanMove() const;

  // Efficiency factor of one stratum: 0 row-column, 1 columns, 2 rows.
  double Efficiency(int stratum, WorkPoll* poll = nullptr) const;

  int** Layout() const { return layout_.rows(); }
  int** RowConcurrences() const { return N_R_.rows(); }
  int** ColumnConcurrences() const { return N_C_.rows(); }
  const double* Traces() const { return T_; }
  const double* Squares() const { return S_; }
  double NestedValue() const { return nested_; }
  bool Nested() const { return groupSizes_ != nullptr; }
  const PlotExchange& LastMove() const { return move_; }

 private:
  double ObjectiveOf(const double T[3], const double S[3], double nested) const;

  int v_, p_, c_, r_;
  bool withinColumn_;
  const int* groupSizes_;
  int groups_;
  double nestedWeight_;

  mutable OwnedRows<int> layout_, N_R_, N_C_, groupLayout_, rowGroups_, columnGroups_;
  double T_[3] = {}, S_[3] = {};
  double nested_ = 0.0;
  bool built_ = false;

  // The proposed move and what it leads to.
  PlotExchange move_;
  int g1_ = 0, g2_ = 0;
  double proposedT_[3] = {}, proposedS_[3] = {};
  double proposedNested_ = 0.0;
};

// The search's moves as the shared skeleton drives them. The record-best
// step (record) is offered every 50 accepted exchanges of the descent and,
// in the annealing, after every accepted move that comes within 1e-7 of the
// last recorded value (recordedValue, kept by the caller).
class RowColumnMoves : public InterchangeMoves {
 public:
  static constexpr int kDescentRecordInterval = 50;

  RowColumnMoves(RowColumnSearch& search, const double& recordedValue,
                 std::function<void(double)> record)
      : search_(search), recorded_(recordedValue), record_(std::move(record)) {}

  void BeginAnnealing() { annealing_ = true; }

  Proposal Propose(bool systematic, double* value) override {
    *value = search_.Propose(systematic);
    return Proposal::kValid;
  }
  bool Accept(double) override {
    search_.Accept();
    return true;
  }
  void Reject() override { search_.Reject(); }
  bool RecordBest(double value) override;
  void ResetCounters() override { search_.ResetWalk(); }

 private:
  RowColumnSearch& search_;
  const double& recorded_;
  std::function<void(double)> record_;
  bool annealing_ = false;
  int accepted_ = 0;
};

}  // namespace orv
