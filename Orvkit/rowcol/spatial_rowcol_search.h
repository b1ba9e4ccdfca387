#pragma once
// The search state of the spatial stage of resolvable row-column designs:
// the layout (R replicates of k rows and s columns), the inverse
// A = (C + J)^-1 of its spatial information matrix under the separable model
// MR (x) MC (frame/numeric/spatial_swap_services.h) with a backup copy, and the
// exchange of two whole rows or two whole columns. With contiguous groups in
// the move's direction a move exchanges the same lines in every replicate
// of a long row group (rows) or long column group (columns), or two whole
// contiguous groups of equal size; lines of unequal groups are never
// exchanged (the move is empty). A move is applied plot pair by plot pair,
// each by the exact rank-two update; a pair whose capacitance is nearly
// singular makes A rebuilt from the layout at the end of the move.
#include <cstdint>
#include <tuple>
#include <vector>

#include "frame/search/interchange_search.h"
#include "frame/numeric/rank_two_update_services.h"
#include "frame/records/row_tables.h"
#include "frame/window/spatial_record_step.h"
#include "frame/numeric/spatial_swap_services.h"

namespace orv {

struct SpatialRowColumnSizes {
  int v = 0, k = 0, s = 0, R = 0;
  double r = 0.0;
  // Contiguous groups: rows in groups of cr (with Contiguous_by_rows),
  // columns in groups of cc (with Contiguous_by_columns); the replicates in
  // long column groups (stacks) of these sizes.
  bool contiguousRows = false, contiguousColumns = false;
  int cr = 1, cc = 1;
  std::vector<int> longColumnGroups;
};

// An exchange of lines p1 and p2 (rows: direction 0, columns: 1) of line
// group `line` (a replicate, or a long row or column group with contiguity).
struct LineMove {
  int direction = 0;
  int line = 0;
  int p1 = 0;
  int p2 = 0;
  auto Key() const { return std::tie(direction, line, p1, p2); }
  bool operator<(const LineMove& o) const { return Key() < o.Key(); }
  bool operator==(const LineMove& o) const { return Key() == o.Key(); }
};

// What a move exchanges: the replicates and the two ranges of lines (the
// i-th line of one with the i-th of the other); empty when nothing.
struct LineSwapRanges {
  std::vector<int> replicates;
  std::vector<int> first, second;
};

// Concurrence classes of the stage: the larger of
// ((k - 1) r) / (v - 1) + 50 and ((s - 1) r) / (v - 1) + 50, at most 100, but
// never below the row-column stage's value (at most 200).
int SpatialRowColumnConcurrenceTableSize(int v, int k, int s, int r, int current);

class SpatialRowColumnSearch : public SpatialLayoutState<SpatialRowColumnSizes> {
 public:
  SpatialRowColumnSearch(const SpatialRowColumnSizes& sizes, SpatialPlotWeights weights);

  // Builds C + J and inverts it (and the backup). False when singular.
  bool Start(bool* outOfMemory);

  // N = R (k (k - 1) + s (s - 1)) / 2.
  int64_t MoveCount() const;
  // Line groups of a direction: long row (column) groups with contiguity,
  // else the replicates.
  int Lines(int direction) const;
  LineSwapRanges RangesOf(const LineMove& move) const;

  void SetWalk(const LineMove& counters) { walk_ = counters; }
  // The next move (systematic: p2, then p1, then the line, then the
  // direction; random: direction, line, p1, then p2 until it differs),
  // applied to the layout and to A. False when refused (a rebuild found it
  // singular); the move is then already undone.
  bool Propose(bool systematic, double* value);
  const LineMove& LastMove() const { return last_; }
  // Keeps the move proposed last (the backup becomes A).
  void Accept();
  // Undoes the move proposed last (layout swapped back, A from the backup).
  void Reject();

 private:
  void SwapLines(const LineSwapRanges& ranges);
  void AdvanceWalk();

  OwnedRows<double> backup_;
  double backupTrace_ = 0.0;
  double backupValue_ = 0.0;
  std::vector<int> replicateOrder_;   // BuildReplicateOrder of the stacks
  std::vector<int> longRowGroupSizes_;
  LineMove walk_;
  LineMove last_;
  LineSwapRanges ranges_;
  SpatialSwap swap_;
  RankTwoUpdate update_;
};

// The search as the interchange skeleton drives it.
template <typename Record>
class SpatialRowColumnMoves : public SpatialSearchMoves<SpatialRowColumnSearch, Record> {
 public:
  using SpatialSearchMoves<SpatialRowColumnSearch, Record>::SpatialSearchMoves;
  void Reject() override { this->search_.Reject(); }
  // The coldest level's walk starts at direction 0, line 0, positions 0, 1.
  void ResetCounters() override { this->search_.SetWalk(LineMove{0, 0, 0, 0}); }
};

}  // namespace orv
