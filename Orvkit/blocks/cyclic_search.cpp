#include "blocks/cyclic_search.h"

namespace orv {

CyclicSearch::StartResult CyclicSearch::Start(int v, int k, int r) {
  int n = 0;
  if (!CheckCyclicExistence(v, k, r, &n)) return StartResult::kNoDesign;
  v_ = v;
  k_ = k;
  r_ = r;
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
  KeepBest();
}

void CyclicSearch::Recount(int i) {
  CountLagConcurrences(v_, sizes_.periods[i], sizes_.elementCounts[i], blocks_[i], &lags_[i]);
}

bool CyclicSearch::Move(bool systematic, double* deviation) {
  if (!InterchangeTreatments(systematic, sizes_, &blocks_, &pools_, &move_)) return false;
  Recount(move_.i);
  *deviation = Deviation();
  return true;
}

void CyclicSearch::Undo() {
  UndoInterchange(move_, &blocks_, &pools_);
  Recount(move_.i);
}

IntRows CyclicSearch::DevelopBest(bool dual) {
  ExtendPartialBlocks(v_, k_, sizes_, &best_);
  return DevelopInitialBlocks(v_, k_, r_, sizes_, best_, dual);
}

}  // namespace orv
