/*
 * Exchanges whole rows or columns inside replicates while keeping the inverse, its trace and the
 * criterion value in step with the layout. Start builds these from the layout and must come before
 * the first proposal. Propose picks a move, turns it into replicates and paired lines, and applies
 * it at once. A successful proposal is then settled by Accept, which copies the new state to the
 * backup, or by Reject, which restores the old one. The layout has no backup of its own: it is
 * undone by repeating the last move's swaps.
 */
#include "rowcol/spatial_rowcol_search.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "frame/numeric/row_column_groups.h"
#include "platform/runtime_random.h"

namespace orv {

namespace {

constexpr double kSingularValue = 999999.0;

// The contiguous group of line p (groups of width, the last one shorter)
// and its first line and size.
struct LineGroup {
  int first, size;
};
LineGroup GroupOf(int p, int width, int lines) {
  const int first = (p / width) * width;
  return {first, std::min(width, lines - first)};
}

}  // namespace

int SpatialRowColumnConcurrenceTableSize(int v, int k, int s, int r, int current) {
  // Integer division: v = 9, k = s = 3, r = 100 gives 200 / 8 + 50 = 75. A current size of 150
  // would then win, and one of 300 would be cut to 200.
  const int own = std::min(100, std::max(((k - 1) * r) / (v - 1) + 50, ((s - 1) * r) / (v - 1) + 50));
  return std::min(std::max(own, current), 200);
}

SpatialRowColumnSearch::SpatialRowColumnSearch(const SpatialRowColumnSizes& sizes,
                                               SpatialPlotWeights weights)
    : SpatialLayoutState(sizes, std::move(weights)), backup_(sizes.v, sizes.v) {
  std::vector<int> stacks = sizes.longColumnGroups;
  // Without groups all replicates form one stack, so a contiguous column move acts on all R of
  // them. The list is stored back below so that Lines and RangesOf find it filled.
  if (stacks.empty()) stacks.push_back(sizes.R);
  replicateOrder_ = BuildReplicateOrder(stacks);
  longRowGroupSizes_ = LongRowGroupSizes(stacks);
  sizes_.longColumnGroups = stacks;
}

bool SpatialRowColumnSearch::Start(bool* outOfMemory) {
  if (!Rebuild(outOfMemory)) return false;
  // Fills the backup, so that the first Reject has a valid inverse to return to.
  Accept();
  return true;
}

int64_t SpatialRowColumnSearch::MoveCount() const {
  const int64_t k = sizes_.k, s = sizes_.s;
  // Counts pairs replicate by replicate, also when contiguity moves several replicates together: k
  // = 3, s = 4, R = 2 gives 2 (6 + 12) / 2 = 18.
  return sizes_.R * (k * (k - 1) + s * (s - 1)) / 2;
}

int SpatialRowColumnSearch::Lines(int direction) const {
  if (direction == 0)
    return sizes_.contiguousRows ? static_cast<int>(longRowGroupSizes_.size()) : sizes_.R;
  return sizes_.contiguousColumns ? static_cast<int>(sizes_.longColumnGroups.size()) : sizes_.R;
}

LineSwapRanges SpatialRowColumnSearch::RangesOf(const LineMove& m) const {
  LineSwapRanges ranges;
  const bool rows = m.direction == 0;
  const bool contiguous = rows ? sizes_.contiguousRows : sizes_.contiguousColumns;
  if (!contiguous) {
    ranges.replicates = {m.line};
    ranges.first = {m.p1};
    ranges.second = {m.p2};
    return ranges;
  }
  const std::vector<int>& groupSizes = rows ? longRowGroupSizes_ : sizes_.longColumnGroups;
  const int start = std::accumulate(groupSizes.begin(), groupSizes.begin() + m.line, 0);
  for (int j = 0; j < groupSizes[m.line]; ++j)
    ranges.replicates.push_back(rows ? replicateOrder_[start + j] : start + j);
  const int width = rows ? sizes_.cr : sizes_.cc, lines = rows ? sizes_.k : sizes_.s;
  const LineGroup g1 = GroupOf(m.p1, width, lines), g2 = GroupOf(m.p2, width, lines);
  // Two lines of the same group trade places alone, which leaves the group's set of lines intact.
  if (g1.first == g2.first) {
    ranges.first = {m.p1};
    ranges.second = {m.p2};
  } else if (g1.size == g2.size) {
    for (int j = 0; j < g1.size; ++j) {
      ranges.first.push_back(g1.first + j);
      ranges.second.push_back(g2.first + j);
    }
  } else {
    ranges.replicates.clear();  // lines of unequal groups: no move
  }
  return ranges;
}

// Applying the same ranges twice restores the layout, which is what Reject relies on. The
// direction comes from last_, so the ranges must belong to that move.
void SpatialRowColumnSearch::SwapLines(const LineSwapRanges& ranges) {
  const bool rows = last_.direction == 0;
  for (int q : ranges.replicates) {
    int** plane = layout_[q];
    for (size_t l = 0; l < ranges.first.size(); ++l) {
      const int a = ranges.first[l], b = ranges.second[l];
      if (rows) {
        for (int j = 0; j < sizes_.s; ++j) std::swap(plane[a][j], plane[b][j]);
      } else {
        for (int i = 0; i < sizes_.k; ++i) std::swap(plane[i][a], plane[i][b]);
      }
    }
  }
}

void SpatialRowColumnSearch::AdvanceWalk() {
  LineMove& w = walk_;
  const int positions = w.direction == 0 ? sizes_.k : sizes_.s;
  // With 3 positions the pairs run (0,1), (0,2), (1,2), then restart at (0,1) on the next line
  // group.
  if (++w.p2 < positions) return;
  if (++w.p1 < positions - 1) {
    w.p2 = w.p1 + 1;
    return;
  }
  w.p1 = 0;
  w.p2 = 1;
  if (++w.line < Lines(w.direction)) return;
  w.line = 0;
  w.direction = 1 - w.direction;
}

bool SpatialRowColumnSearch::Propose(bool systematic, double* value) {
  LineMove& m = last_;
  if (systematic) {
    // A direction with a single position has no pair: pass over it.
    for (int guard = 0; guard < 4; ++guard) {
      AdvanceWalk();
      if ((walk_.direction == 0 ? sizes_.k : sizes_.s) >= 2) break;
    }
    m = walk_;
  } else {
    m.direction = Rand() % 2;
    m.line = Rand() % Lines(m.direction);
    const int positions = m.direction == 0 ? sizes_.k : sizes_.s;
    m.p1 = Rand() % positions;
    do {
      m.p2 = Rand() % positions;
    } while (m.p2 == m.p1 && positions > 1);
  }
  ranges_ = RangesOf(m);
  const bool rows = m.direction == 0;
  const int along = rows ? sizes_.s : sizes_.k;
  bool rebuild = false;
  for (int q : ranges_.replicates) {
    int** plane = layout_[q];
    for (size_t l = 0; l < ranges_.first.size(); ++l) {
      for (int x = 0; x < along; ++x) {
        const Plot a = rows ? Plot{ranges_.first[l], x} : Plot{x, ranges_.first[l]};
        const Plot b = rows ? Plot{ranges_.second[l], x} : Plot{x, ranges_.second[l]};
        if (!rebuild) {
          double next = 0.0;
          // Evaluated before the two plots are swapped, against an inverse that already holds the
          // earlier pairs of this move. Hence each commit must precede the next evaluation.
          switch (EvaluateSpatialSwap(weights_, plane, a, b, sizes_.v, sizes_.r, inverse_.rows(),
                                      trace_, &swap_, &update_, &next)) {
            case SwapEvaluation::kEvaluated:
              trace_ = CommitSpatialSwap(sizes_.v, update_, inverse_.rows());
              break;
            case SwapEvaluation::kSingular:
              rebuild = true;  // A is rebuilt once the whole move is in the layout
              break;
            case SwapEvaluation::kNoChange:
              break;
          }
        }
        // Done whatever the evaluation said: later pairs and a rebuild both read the layout, and
        // Reject expects the complete move in it.
        std::swap(plane[a.row][a.column], plane[b.row][b.column]);
      }
    }
  }
  if (rebuild) {
    bool outOfMemory = false;
    // On failure the move is undone here and *value is not written, so the caller has nothing left
    // to reject.
    if (!Rebuild(&outOfMemory)) {
      value_ = kSingularValue;
      Reject();
      return false;
    }
  }
  value_ = SpatialValue(sizes_.v, sizes_.r, trace_);
  *value = value_;
  return true;
}

void SpatialRowColumnSearch::Accept() {
  backup_ = inverse_;
  backupTrace_ = trace_;
  backupValue_ = value_;
}

// Valid only for a proposal not yet accepted, since Accept leaves ranges_ in place. Copying the
// backup instead of reversing the updates also drops their rounding error.
void SpatialRowColumnSearch::Reject() {
  SwapLines(ranges_);
  inverse_ = backup_;
  trace_ = backupTrace_;
  value_ = backupValue_;
  ranges_ = LineSwapRanges{};
}

}  // namespace orv
