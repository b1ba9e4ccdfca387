/*
 * Keeps the score of a cyclic design while single elements of its initial blocks change. Start
 * fixes the sizes and target, RandomStart draws blocks and counts every lag, and Move and Undo
 * then send just the changed element's pairs through ShiftElement, so lags_, totals_ and
 * deviation_ stay in step. A successful Start and a RandomStart must come before the first Move.
 */
#include "blocks/cyclic_search.h"

#include <cstdlib>

namespace orv {

CyclicSearch::StartResult CyclicSearch::Start(int v, int k, int r) {
  int n = 0;
  if (!CheckCyclicExistence(v, k, r, &n)) return StartResult::kNoDesign;
  v_ = v;
  k_ = k;
  r_ = r;
  // Integer division rounds down: v = 6, k = 3, r = 2 gives 4 / 5 = 0.
  target_ = static_cast<int>(static_cast<int64_t>(k - 1) * r / (v - 1));
  if (!SetInitialBlockSizes(v, k, r, n, &sizes_)) return StartResult::kSizesWrong;
  cosines_ = BuildCosineTable(v, k, r);
  ResetWalk();
  return StartResult::kStarted;
}

void CyclicSearch::RandomStart() {
  RandomInitialBlocks(sizes_, &blocks_, &pools_);
  lags_.assign(sizes_.Count(), {});
  for (int i = 0; i < sizes_.Count(); ++i) Recount(i);
  totals_ = LagTotals(v_, lags_);
  deviation_ = static_cast<int64_t>(ConcurrenceDeviation(v_, target_, lags_));
  KeepBest();
}

void CyclicSearch::Recount(int i) {
  CountLagConcurrences(v_, sizes_.periods[i], sizes_.elementCounts[i], blocks_[i], &lags_[i]);
}

void CyclicSearch::AddToLag(int i, int lag, int delta) {
  lags_[i][lag] += delta;
  const int64_t before = totals_[lag] - target_;
  totals_[lag] += delta;
  const int64_t after = totals_[lag] - target_;
  // Only this lag's squared term changes: with target 5, a total going from 6 to 7 adds 4 - 1 = 3.
  deviation_ += after * after - before * before;
}

// The lags CountLagConcurrences gives a pair: d and p - d within the period,
// repeated at every multiple of p; equal residues add two ordered pairs to
// the lags that are multiples of p.
void CyclicSearch::AddPair(int i, int p, int d, int delta) {
  const int q = v_ / p;
  if (d == 0) {
    for (int t = 1; t < q; ++t) AddToLag(i, t * p, 2 * delta);
    return;
  }
  // With v = 12, p = 6, d = 2 the lags are 2, 8, 4 and 10; d = 3 hits lags 3 and 9 twice each.
  for (int t = 0; t < q; ++t) {
    AddToLag(i, t * p + d, delta);
    AddToLag(i, t * p + p - d, delta);
  }
}

void CyclicSearch::ShiftElement(int i, int a, int from, int to) {
  const std::vector<int>& block = blocks_[i];
  const int p = sizes_.periods[i];
  for (int b = 0; b < sizes_.elementCounts[i]; ++b) {
    // Element a is skipped, so blocks_ may already hold its new value.
    if (b == a) continue;
    AddPair(i, p, std::abs(from - block[b]), -1);
    AddPair(i, p, std::abs(to - block[b]), 1);
  }
}

bool CyclicSearch::Move(bool systematic, double* deviation) {
  if (!InterchangeTreatments(systematic, sizes_, &blocks_, &pools_, &move_)) return false;
  ShiftElement(move_.i, move_.a, move_.x, move_.y);
  *deviation = Deviation();
  return true;
}

void CyclicSearch::Undo() {
  UndoInterchange(move_, &blocks_, &pools_);
  ShiftElement(move_.i, move_.a, move_.y, move_.x);
}

IntRows CyclicSearch::DevelopBest(bool dual) {
  ExtendPartialBlocks(v_, k_, sizes_, &best_);
  return DevelopInitialBlocks(v_, k_, r_, sizes_, best_, dual);
}

}  // namespace orv
