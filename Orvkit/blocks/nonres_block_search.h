#pragma once
// The state of one non-resolvable block search: the design (k positions by
// b blocks), its incidence N and M = (C + J)^-1, the nested groups with
// their counts per block, and the objective T + weight x W kept current by
// every accepted interchange (T from the Woodbury update, W from the group
// count delta), so a move costs a few lookups to evaluate and O(v^2) to
// accept.
#include <cstdint>
#include <functional>
#include <vector>

#include "blocks/nonres_block_design.h"
#include "frame/search/interchange_search.h"
#include "frame/records/row_tables.h"
#include "frame/state/output_design.h"

namespace orv {

struct NonResBlockSizes {
  int v = 0;  // treatments
  int k = 0;  // plots per block
  int b = 0;  // blocks
  int r = 0;  // replications
  // Nested groups of treatments (sizes in treatment order); empty when the
  // design is not nested.
  std::vector<int> groupSizes;
  double nestedWeight = 10.0;
};

class NonResBlockSearch {
 public:
  // Zero-filled tables for the sizes (throws std::bad_alloc), filled with
  // the poll: those of a large design take seconds. Built() is false when
  // the poll stopped the fill; the search is then not to be used.
  explicit NonResBlockSearch(const NonResBlockSizes& sizes, WorkPoll* poll = nullptr);
  bool Built() const { return built_; }
  // Whether every table of the search (its inverse's included, and the
  // incidence formed while the inverse is refreshed) fits under the cap of
  // a search's tables; asked before the search is built.
  static TableNeed TablesFit(const NonResBlockSizes& sizes);

  const NonResBlockSizes& Sizes() const { return sizes_; }
  bool Nested() const { return !sizes_.groupSizes.empty(); }
  int** Design() { return design_.rows(); }
  double** Inverse() { return inverse_.M.rows(); }
  const BlockInverse& InverseState() const { return inverse_; }

  // Pairs of plots, k b (k b - 1) / 2: the move count N of the annealing.
  int64_t PlotPairs() const { return BlockPlotPairs(sizes_.k, sizes_.b); }
  // A move needs two blocks.
  bool HasMoves() const { return sizes_.b >= 2; }

  // Whether the treatments are connected through the blocks, which is when
  // C + J is regular: a cheap test before the O(v^3) inverse.
  bool Connected();
  // N from the design and C + J into the inverse's table (to be inverted).
  void BuildInformationMatrix();
  // N and C + J after the design changed (the connected-start loop).
  void RebuildInformationMatrix();
  // One random interchange carried out without evaluation.
  void RandomInterchange();

  // With M the inverse of the current C + J: Q = M M, the groups of the
  // plots, their counts and W; T from M. False when
  // the poll stopped the O(v^3) products first. The poll, which must outlive
  // the search's moves, also serves the periodic refreshes.
  bool Start(WorkPoll* poll = nullptr);

  // The next move (systematic walk or random), evaluated; false when refused.
  bool Propose(bool systematic, double* objective);
  // Carries out the proposed move (evaluated and allowed). Every
  // kRefreshCommits x v accepted moves the products kept beside M are formed
  // afresh from M, so the rounding of their updates does not pile up.
  void Accept(double objective);
  static constexpr int kRefreshCommits = 4;
  // Walk starts: the descent's, and the coldest level's (all counters 0).
  void StartDescentWalk() { move_ = DescentWalkStart(); }
  void ResetWalk() { move_ = PlotExchange(); }

  // The move last proposed.
  const PlotExchange& LastMove() const { return move_; }
  const OwnedRows<int>& DesignTable() const { return design_; }

  double T() const { return T_; }
  double W() const { return W_; }
  double Objective() const { return objective_; }
  double Efficiency() const { return (sizes_.v - 1) / T_; }

 private:
  int** GroupLayout() { return Nested() ? groupLayout_.rows() : nullptr; }

  NonResBlockSizes sizes_;
  OwnedRows<int> design_, groupLayout_, groupCounts_;
  OwnedRows<double> N_;
  BlockInverse inverse_;
  InterchangeWork work_;
  PlotExchange move_;
  double T_ = 0.0, W_ = 0.0, objective_ = 0.0;
  double proposedT_ = 0.0, proposedDeltaW_ = 0.0;
  int64_t commitsSinceRefresh_ = 0;
  WorkPoll* poll_ = nullptr;
  bool built_ = false;
};

// The moves of the search as the shared skeleton drives them: a proposal is
// evaluated without changing the design and carried out when accepted; a
// new record is handed to `record`.
class NonResBlockMoves final : public InterchangeMoves {
 public:
  NonResBlockMoves(NonResBlockSearch& search, std::function<void()> record)
      : search_(search), record_(std::move(record)) {}

  Proposal Propose(bool systematic, double* value) override {
    return search_.Propose(systematic, value) ? Proposal::kValid : Proposal::kInvalid;
  }
  bool Accept(double value) override {
    search_.Accept(value);
    return true;
  }
  bool RecordBest(double) override {
    if (record_) record_();
    return true;
  }
  void ResetCounters() override { search_.ResetWalk(); }

 private:
  NonResBlockSearch& search_;
  std::function<void()> record_;
};

}  // namespace orv
