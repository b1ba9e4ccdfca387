#pragma once
// The search state of the spatial stage of resolvable block designs: the
// layout (R replicates of k positions in b blocks), the inverse
// A = (C + J)^-1 of its spatial information matrix with its trace, and the
// exchange of two plots of one block, evaluated and committed by the exact
// rank-two update of frame/numeric/spatial_swap_services.h. Exchanges never change
// what a block contains, only where its treatments lie.
#include <cstdint>

#include "frame/numeric/rank_two_update_services.h"
#include "frame/numeric/spatial_swap_services.h"
#include "frame/records/plot_exchange.h"
#include "frame/records/row_tables.h"
#include "frame/search/interchange_search.h"
#include "frame/window/spatial_record_step.h"

namespace orv {

struct SpatialBlockSizes {
  int v = 0;       // treatments
  int k = 0;       // plots per block
  int b = 0;       // blocks per replicate
  int R = 0;       // replicates
  double r = 0.0;  // replications of each treatment
};

// The layout is layout[replicate][position][block].
class SpatialBlockSearch : public SpatialLayoutState<SpatialBlockSizes> {
 public:
  SpatialBlockSearch(const SpatialBlockSizes& sizes, SpatialPlotWeights weights);

  // Builds C + J and inverts it once. False when it is singular (a failed
  // work allocation sets *outOfMemory): moves cannot make it regular.
  bool Start(bool* outOfMemory) { return Rebuild(outOfMemory); }

  // Exchanges of the systematic walk and of the random draws: N = k^2 b R.
  int64_t MoveCount() const;
  // The walk's counters; the next systematic exchange is the one after them.
  // An exchange of positions line1 and line2 of block place1 (= place2) of
  // replicate rep.
  void SetWalk(const PlotExchange& counters) { walk_ = counters; }

  // Proposes the next exchange (systematic: the walk's next pair of plots
  // holding different treatments; random: replicate, position 1 and block
  // drawn in that order, then position 2 until its treatment differs) and
  // evaluates it. False when it is refused (nothing changes).
  bool Propose(bool systematic, double* value);
  const PlotExchange& LastExchange() const { return last_; }
  // Commits the exchange last proposed: A, its trace, the value and the layout.
  void Accept();

 private:
  void AdvanceWalk();

  PlotExchange walk_;
  PlotExchange last_;
  SpatialSwap swap_;
  RankTwoUpdate update_;
  double next_ = 0.0;
};

// The search as the interchange skeleton drives it.
template <typename Record>
class SpatialBlockMoves : public SpatialSearchMoves<SpatialBlockSearch, Record> {
 public:
  using SpatialSearchMoves<SpatialBlockSearch, Record>::SpatialSearchMoves;
  // The coldest level's walk restarts at replicate 0, block 0.
  void ResetCounters() override { this->search_.SetWalk(PlotExchange{}); }
};

}  // namespace orv
