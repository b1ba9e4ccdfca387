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
  BlockExchange& w = walk_;
  if (++w.p2 < sizes_.k) return;
  if (++w.p1 < sizes_.k) {
    w.p2 = w.p1;
    return;
  }
  w.p1 = w.p2 = 0;
  if (++w.block < sizes_.b) return;
  w.block = 0;
  if (++w.replicate >= sizes_.R) w.replicate = 0;
}

bool SpatialBlockSearch::Propose(bool systematic, double* value) {
  int** plane = nullptr;
  BlockExchange& e = last_;
  if (systematic) {
    // The walk advances before it reads, so any counters are safe; a pair
    // holding one treatment (the same plot) is passed over. Every block
    // holds k >= 2 different treatments, so one cycle finds a pair.
    const int64_t cycle = MoveCount();
    for (int64_t step = 0; step <= cycle; ++step) {
      AdvanceWalk();
      plane = layout_[walk_.replicate];
      if (plane[walk_.p1][walk_.block] != plane[walk_.p2][walk_.block]) break;
    }
    e = walk_;
  } else {
    e.replicate = Rand() % sizes_.R;
    e.p1 = Rand() % sizes_.k;
    e.block = Rand() % sizes_.b;
    plane = layout_[e.replicate];
    do {
      e.p2 = Rand() % sizes_.k;
    } while (plane[e.p1][e.block] == plane[e.p2][e.block]);
  }
  if (plane[e.p1][e.block] == plane[e.p2][e.block]) return false;
  const SwapEvaluation result =
      EvaluateSpatialSwap(weights_, plane, Plot{e.p1, e.block}, Plot{e.p2, e.block}, sizes_.v,
                          sizes_.r, inverse_.rows(), trace_, &swap_, &update_, &next_);
  if (result != SwapEvaluation::kEvaluated) return false;
  *value = next_;
  return true;
}

void SpatialBlockSearch::Accept() {
  trace_ = CommitSpatialSwap(sizes_.v, update_, inverse_.rows());
  value_ = next_;
  int** plane = layout_[last_.replicate];
  std::swap(plane[last_.p1][last_.block], plane[last_.p2][last_.block]);
}

}  // namespace orv
