/*
 * Holds one row-column layout together with tables and sums derived from it, and tries exchanges
 * on them one at a time. Start derives everything from a given layout; after that each Propose
 * must be settled by one Accept or Reject before the next, because in between the concurrences are
 * ahead of the layout, moments and group counts. RowColumnMoves passes the accepted values on to
 * the caller's record step.
 */
#include "rowcol/rowcol_search.h"

#include <utility>

#include "frame/numeric/count_services.h"
#include "platform/runtime_random.h"
#include "frame/search/search_tolerance.h"

namespace orv {

constexpr double RowColumnSearch::kWeights[3];

RowColumnSearch::RowColumnSearch(int v, int p, int c, int r, bool withinColumn,
                                 const int* groupSizes, int groups, double nestedWeight,
                                 WorkPoll* poll)
    : v_(v),
      p_(p),
      c_(c),
      r_(r),
      withinColumn_(withinColumn),
      groupSizes_(groupSizes),
      groups_(groups),
      nestedWeight_(nestedWeight),
      layout_(p, c) {
  // The && skips the second table once the poll has stopped the first, and the group tables are
  // then not allocated either.
  built_ = ResizePolled(N_R_, v, v, poll) && ResizePolled(N_C_, v, v, poll);
  if (built_ && groupSizes_) {
    groupLayout_ = OwnedRows<int>(p, c);
    rowGroups_ = OwnedRows<int>(p, groups);
    columnGroups_ = OwnedRows<int>(c, groups);
  }
}

bool RowColumnSearch::Start(int** layout, WorkPoll* poll) {
  // Copied, so later moves leave the caller's array as it was.
  for (int i = 0; i < p_; ++i)
    for (int j = 0; j < c_; ++j) layout_[i][j] = layout[i][j];
  ColumnConcurrenceMatrix(v_, p_, c_, N_C_.rows(), layout_.rows());
  if (!RowConcurrenceMatrix(v_, p_, c_, N_R_.rows(), layout_.rows(), poll)) return false;
  // Needs both concurrence tables complete, hence after the early return.
  ConcurrenceMoments(v_, p_, c_, N_R_.rows(), N_C_.rows(), T_, S_);
  nested_ = 0.0;
  if (groupSizes_) {
    MapPositionsToGroups(p_, c_, layout_.rows(), groupSizes_, groups_, groupLayout_.rows());
    nested_ = RowRepeatCount(groups_, p_, c_, groupLayout_.rows(), rowGroups_.rows()) +
              ColumnRepeatCount(groups_, p_, c_, groupLayout_.rows(), columnGroups_.rows());
  }
  return true;
}

double RowColumnSearch::ObjectiveOf(const double T[3], const double S[3], double nested) const {
  double value = 0.0;
  // With r = 3, S[0] = 6 and T[0] = 2 the value is 6 / 3 + 2 = 4; strata 1 and 2 have weight 0 and
  // add nothing.
  for (int s = 0; s < 3; ++s) value += kWeights[s] * (S[s] / r_ + T[s]);
  return value + nestedWeight_ * nested;
}

double RowColumnSearch::Propose(bool systematic) {
  InterchangeTreatments(withinColumn_, p_, c_, layout_.rows(), systematic, &move_);
  const PlotExchange& m = move_;
  EvaluateInterchange(p_, c_, m.line1, m.place1, m.line2, m.place2, m.t1, m.t2, N_R_.rows(),
                      N_C_.rows(), layout_.rows(), T_, S_, proposedT_, proposedS_);
  proposedNested_ = nested_;
  if (groupSizes_) {
    g1_ = groupLayout_[m.line1][m.place1];
    g2_ = groupLayout_[m.line2][m.place2];
    // The counts still describe the layout before the move; Accept updates them. Rows with group
    // counts (2, 0) and (0, 2) that become (1, 1) twice go from 3 + 3 to 2 + 2, a change of -2.
    proposedNested_ += ExchangeHalfDelta(m.place1, m.place2, g1_, g2_, columnGroups_.rows()) +
                       ExchangeHalfDelta(m.line1, m.line2, g1_, g2_, rowGroups_.rows());
  }
  return ObjectiveOf(proposedT_, proposedS_, proposedNested_);
}

void RowColumnSearch::Accept() {
  const PlotExchange& m = move_;
  ApplyInterchange(m.line1, m.place1, m.t1, m.line2, m.place2, m.t2, g1_, g2_, layout_.rows(),
                   groupSizes_ ? groupLayout_.rows() : nullptr);
  if (groupSizes_) {
    ExchangeCounts(m.place1, m.place2, g1_, g2_, columnGroups_.rows());
    ExchangeCounts(m.line1, m.line2, g1_, g2_, rowGroups_.rows());
  }
  for (int s = 0; s < 3; ++s) {
    T_[s] = proposedT_[s];
    S_[s] = proposedS_[s];
  }
  nested_ = proposedNested_;
}

void RowColumnSearch::Reject() {
  const PlotExchange& m = move_;
  // The two plots are passed in swapped order with t1 and t2 unchanged, which carries each
  // treatment back. Layout and counts were not yet touched, so only the concurrences need undoing.
  ExchangeConcurrences(p_, c_, m.line2, m.place2, m.line1, m.place1, m.t1, m.t2, N_R_.rows(),
                       N_C_.rows(), layout_.rows());
}

// Sets positions only, not t1 and t2, so a Propose must come before any Accept or Reject. The
// order of the draws affects what a seed reproduces.
void RowColumnSearch::RandomWalkStart() {
  move_.line1 = Rand() % p_;
  move_.place1 = Rand() % c_;
  move_.line2 = Rand() % p_;
  move_.place2 = Rand() % c_;
}

bool RowColumnSearch::CanMove() const {
  return HasExchangeablePair(p_, c_, layout_.rows(), withinColumn_);
}

double RowColumnSearch::Efficiency(int stratum, WorkPoll* poll) const {
  // Indexed by stratum, 0 to 2: row-column uses both concurrences, columns drop the row part, rows
  // drop the column part.
  static const double kRow[3] = {1.0, 0.0, 1.0}, kColumn[3] = {1.0, 1.0, 0.0};
  double e = 0.0;
  RowColumnStratumEfficiency(v_, p_, c_, r_, kRow[stratum], kColumn[stratum], N_R_.rows(),
                             N_C_.rows(), &e, poll);
  return e;
}

// In the descent 49 calls pass and the 50th records whatever its value, leaving the comparison to
// the callback. In the annealing recorded_ is a reference, so a best updated by the caller moves
// the threshold at once.
bool RowColumnMoves::RecordBest(double value) {
  if (!annealing_) {
    if (++accepted_ < kDescentRecordInterval) return true;
    accepted_ = 0;
    record_(value);
  } else if (value < recorded_ + kSearchTolerance) {
    record_(value);
  }
  return true;
}

}  // namespace orv
