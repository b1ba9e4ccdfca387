#pragma once
// The state of one cyclic search: the initial blocks with their pools and lag
// counts, the lag totals, the target concurrence and the objective, and the
// best initial blocks found. A move changes only the pairs its element forms
// with the other elements of its initial block, so the lag counts, totals and
// deviation follow it in O(k) instead of being recounted over every lag.
#include <cstdint>
#include <functional>
#include <vector>

#include "blocks/cyclic_design.h"
#include "frame/search/interchange_search.h"

namespace orv {

class CyclicSearch {
 public:
  enum class StartResult { kStarted, kNoDesign, kSizesWrong };
  // Sizes as searched (the dual's when the design is transposed): kNoDesign
  // when no cyclic design of these sizes exists, kSizesWrong when the block
  // sizes disagree with the existence count (an internal fault).
  StartResult Start(int v, int k, int r);
  // Draws the initial blocks (Rand) and counts their lags.
  void RandomStart();

  int v() const { return v_; }
  int k() const { return k_; }
  int r() const { return r_; }
  int Blocks() const { return v_ * r_ / k_; }
  int Target() const { return target_; }
  const CyclicBlockSizes& Sizes() const { return sizes_; }
  const IntRows& InitialBlocks() const { return blocks_; }
  const IntRows& LagCounts() const { return lags_; }
  // Residues each initial block can still draw.
  const IntRows& Pools() const { return pools_; }
  // The last move performed (or undone).
  const CyclicMove& LastMove() const { return move_; }

  // Number of possible interchanges (0 when every pool is empty).
  int64_t MoveCount() const { return CyclicMoveCount(sizes_); }

  // Performs the next move and returns the new deviation; false when there
  // is no move at all.
  bool Move(bool systematic, double* deviation);
  void Undo();
  void ResetWalk() { ResetCyclicWalk(&move_); }

  // Sum over lags of (lag total - target)^2, kept current by every move.
  double Deviation() const { return static_cast<double>(deviation_); }
  double Efficiency() const { return CyclicEfficiencyFactor(v_, k_, r_, totals_, cosines_); }

  // The current initial blocks become the best ones.
  void KeepBest() { CopyInitialBlocks(sizes_.Count(), k_, blocks_, &best_); }
  // The best initial blocks, completed and developed ([position][block]).
  IntRows DevelopBest(bool dual);

 private:
  void Recount(int i);
  // Element a of initial block i changed from `from` to `to`: its pairs with
  // the block's other elements move to their new lags.
  void ShiftElement(int i, int a, int from, int to);
  // One pair of base elements at distance d (0: equal residues) joins
  // (delta 1) or leaves (delta -1) initial block i with period p.
  void AddPair(int i, int p, int d, int delta);
  void AddToLag(int i, int lag, int delta);

  int v_ = 0, k_ = 0, r_ = 0, target_ = 0;
  CyclicBlockSizes sizes_;
  IntRows blocks_, pools_, lags_, best_;
  std::vector<int64_t> totals_;  // lag totals over the initial blocks
  int64_t deviation_ = 0;
  CosineTable cosines_;
  CyclicMove move_;
};

// The moves of the search as the shared skeleton drives them: a move is
// carried out when proposed and undone when not accepted; a new record is
// handed to `record`.
class CyclicMoves : public InterchangeMoves {
 public:
  CyclicMoves(CyclicSearch& search, std::function<void()> record)
      : search_(search), record_(std::move(record)) {}

  Proposal Propose(bool systematic, double* value) override {
    return search_.Move(systematic, value) ? Proposal::kValid : Proposal::kInvalid;
  }
  bool Accept(double) override { return true; }
  void Reject() override { search_.Undo(); }
  bool RecordBest(double) override {
    if (record_) record_();
    return true;
  }
  void ResetCounters() override { search_.ResetWalk(); }

 private:
  CyclicSearch& search_;
  std::function<void()> record_;
};

}  // namespace orv
