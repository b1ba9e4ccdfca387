#include "blocks/spatial_block_search.h"

#include <utility>

#include "platform/runtime_random.h"

namespace orv {

SpatialBlockSearch::SpatialBlockSearch(const SpatialBlockSizes& sizes, SpatialPlotWeights weights)
    : SpatialLayoutState(sizes, std::move(weights)) {}

int64_t SpatialBlockSearch::MoveCount() const {
  return int64_t{sizes_.k} * sizes_.k * sizes_.b * sizes_.R;
}

// An odometer: position 2 turns fastest (to k - 1), then position 1
// (position 2 restarts at position 1), the block (both positions at 0) and
// the replicate; after the last replicate everything restarts at 0.
void SpatialBlockSearch::AdvanceWalk() {
  PlotExchange& w = walk_;
  if (++w.line2 < sizes_.k) return;
  if (++w.line1 < sizes_.k) {
    w.line2 = w.line1;
    return;
  }
  w.line1 = w.line2 = 0;
  if (++w.place1 >= sizes_.b) {
    w.place1 = 0;
    if (++w.rep >= sizes_.R) w.rep = 0;
  }
  w.place2 = w.place1;
}

bool SpatialBlockSearch::Propose(bool systematic, double* value) {
  int** plane = nullptr;
  PlotExchange& e = last_;
  if (systematic) {
    // The walk advances before it reads, so any counters are safe; a pair
    // holding one treatment (the same plot) is passed over. Every block
    // holds k >= 2 different treatments, so one cycle finds a pair.
    const int64_t cycle = MoveCount();
    for (int64_t step = 0; step <= cycle; ++step) {
      AdvanceWalk();
      plane = layout_[walk_.rep];
      if (plane[walk_.line1][walk_.place1] != plane[walk_.line2][walk_.place2]) break;
    }
    e = walk_;
  } else {
    e.rep = Rand() % sizes_.R;
    e.line1 = Rand() % sizes_.k;
    e.place1 = e.place2 = Rand() % sizes_.b;
    plane = layout_[e.rep];
    do {
      e.line2 = Rand() % sizes_.k;
    } while (plane[e.line1][e.place1] == plane[e.line2][e.place2]);
  }
  if (plane[e.line1][e.place1] == plane[e.line2][e.place2]) return false;
  const SwapEvaluation result =
      EvaluateSpatialSwap(weights_, plane, Plot{e.line1, e.place1}, Plot{e.line2, e.place2},
                          sizes_.v, sizes_.r, inverse_.rows(), trace_, &swap_, &update_, &next_);
  if (result != SwapEvaluation::kEvaluated) return false;
  *value = next_;
  return true;
}

void SpatialBlockSearch::Accept() {
  trace_ = CommitSpatialSwap(sizes_.v, update_, inverse_.rows());
  value_ = next_;
  int** plane = layout_[last_.rep];
  std::swap(plane[last_.line1][last_.place1], plane[last_.line2][last_.place2]);
}

}  // namespace orv
