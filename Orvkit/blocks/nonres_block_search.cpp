/*
 * Keeps a block design, its incidence N and the inverse M in step while a caller proposes and
 * accepts interchanges of two plots. The caller first fills the design, has C + J formed in the
 * inverse's table and inverts it there; Start then derives the products, T and W from that
 * inverse. From then on Propose evaluates a move into the proposed fields and the work area, and
 * Accept makes exactly that last proposal the new state, so no other proposal may come between the
 * two.
 */
#include "blocks/nonres_block_search.h"

#include "blocks/block_services.h"
#include "blocks/resolvable_design.h"
#include "frame/numeric/count_services.h"
#include "frame/numeric/matrix_services.h"
#include "frame/state/output_design.h"
#include "frame/numeric/count_services.h"
#include "frame/numeric/matrix_services.h"

namespace orv {

NonResBlockSearch::NonResBlockSearch(const NonResBlockSizes& sizes, WorkPoll* poll)
    : sizes_(sizes), design_(sizes.k, sizes.b) {
  built_ = ResizePolled(N_, sizes.v, sizes.b, poll) && inverse_.Resize(sizes.v, sizes.b, poll);
  if (built_ && Nested()) {
    groupLayout_ = OwnedRows<int>(sizes.k, sizes.b);
    groupCounts_ = OwnedRows<int>(sizes.b, static_cast<int>(sizes.groupSizes.size()));
  }
}

bool NonResBlockSearch::Connected() {
  int** plane[1] = {design_.rows()};
  return DesignConnected(sizes_.v, sizes_.k, sizes_.b, 1, plane);
}

void NonResBlockSearch::BuildInformationMatrix() {
  BuildIncidenceMatrix(sizes_.v, sizes_.k, sizes_.b, design_.rows(), N_.rows());
  RebuildInformationMatrix();
}

// Writes C + J over whatever the inverse's table held, so M is no inverse until the caller inverts
// it again.
void NonResBlockSearch::RebuildInformationMatrix() {
  BuildConcurrenceMatrix(sizes_.v, sizes_.k, sizes_.b, sizes_.r, inverse_.M.rows(), design_.rows());
}

// The move is local, so the walk position in move_ stays. Group layout and W are not updated,
// which holds only before Start, where the groups are mapped afresh.
void NonResBlockSearch::RandomInterchange() {
  PlotExchange move;
  InterchangeTreatments(sizes_.k, sizes_.b, design_.rows(), nullptr, false, &move);
  ApplyInterchange(move, design_.rows(), nullptr, N_.rows());
}

TableNeed NonResBlockSearch::TablesFit(const NonResBlockSizes& s) {
  const uint64_t v = static_cast<uint64_t>(s.v), k = static_cast<uint64_t>(s.k),
                 b = static_cast<uint64_t>(s.b);
  // N and the incidence formed by the refresh, beside the inverse's tables.
  const uint64_t doubles = BlockInverse::Entries(s.v, s.b) + 2 * v * b;
  // Design and, when nested, group layout take k b entries each, the counts one per block and
  // group: k = 4, b = 14 with two groups gives 2 x 56 + 28 = 140.
  const uint64_t ints = (s.groupSizes.empty() ? 1 : 2) * k * b + b * s.groupSizes.size();
  return SearchTablesNeed(doubles, ints);
}

bool NonResBlockSearch::Start(WorkPoll* poll) {
  poll_ = poll;
  if (!inverse_.Refresh(sizes_.v, sizes_.k, sizes_.b, design_.rows(), poll)) return false;
  commitsSinceRefresh_ = 0;
  W_ = 0.0;
  if (Nested()) {
    const int groups = static_cast<int>(sizes_.groupSizes.size());
    MapPositionsToGroups(sizes_.k, sizes_.b, design_.rows(), sizes_.groupSizes.data(), groups,
                         groupLayout_.rows());
    W_ = ColumnRepeatCount(groups, sizes_.k, sizes_.b, groupLayout_.rows(), groupCounts_.rows());
  }
  T_ = EfficiencyFromTrace(0, sizes_.v, sizes_.r, inverse_.M.rows());
  objective_ = T_ + sizes_.nestedWeight * W_;
  return true;
}

bool NonResBlockSearch::Propose(bool systematic, double* objective) {
  InterchangeTreatments(sizes_.k, sizes_.b, design_.rows(), GroupLayout(), systematic, &move_);
  if (!EvaluateInterchange(sizes_.v, sizes_.k, sizes_.r, move_, design_.rows(), N_.rows(),
                           inverse_, &work_, &proposedT_)) {
    return false;
  }
  // Stays 0 without groups, so Accept can add it to W in either case.
  proposedDeltaW_ = 0.0;
  *objective = proposedT_;
  if (Nested()) {
    proposedDeltaW_ =
        ExchangeHalfDelta(move_.place1, move_.place2, move_.g1, move_.g2, groupCounts_.rows());
    *objective += sizes_.nestedWeight * (W_ + proposedDeltaW_);
  }
  return true;
}

void NonResBlockSearch::Accept(double objective) {
  // The inverse is updated first, while design and N still hold the layout the move was evaluated
  // on.
  UpdateInverse(sizes_.v, sizes_.k, sizes_.b, design_.rows(), N_.rows(), &work_, &inverse_);
  T_ = proposedT_;
  W_ += proposedDeltaW_;
  objective_ = objective;
  ApplyInterchange(move_, design_.rows(), GroupLayout(), N_.rows());
  if (Nested()) {
    ExchangeCounts(move_.place1, move_.place2, move_.g1, move_.g2, groupCounts_.rows());
  }
  if (++commitsSinceRefresh_ >= kRefreshCommits * int64_t{sizes_.v}) {
    // A refresh cut short by the poll leaves the products stale, but the
    // poll has then stopped the window and the search ends at its next test.
    inverse_.Refresh(sizes_.v, sizes_.k, sizes_.b, design_.rows(), poll_);
    commitsSinceRefresh_ = 0;
  }
}

}  // namespace orv
