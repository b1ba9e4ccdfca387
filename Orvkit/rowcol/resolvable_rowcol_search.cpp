/*
 * Keeps a resolvable row-column design and the tables derived from it in step while plots are
 * exchanged, so that a proposal is judged from small changes and not from a recount. The design
 * must be filled before BuildGroups and BuildStrata read it. After that Draw leaves the pair, its
 * treatments and the group deltas in members, ObjectiveAfter adds the new stratum criteria, and
 * Apply writes them all in; the pre-search follows the same path through the group terms alone. A
 * new Draw overwrites the pending proposal, which is how a rejected one is dropped.
 */
#include "rowcol/resolvable_rowcol_search.h"

#include <cmath>

#include "frame/numeric/count_services.h"

namespace orv {

ResolvableRowColumnSearch::ResolvableRowColumnSearch(const ResolvableRowColumnSizes& sizes,
                                                     const ResolvableRowColumnGroups& groups)
    : z_(sizes), g_(groups), design_(sizes.r, sizes.k, sizes.s), strata_(sizes.v, sizes.k, sizes.s, sizes.r) {
  // The layout builder is always handed nestedSizes, so sizes left over from a requirement that is
  // off are dropped here.
  if (!g_.nested) g_.nestedSizes.clear();
  // Without stacks all replicates form one: r = 3 gives {3}.
  if (g_.stacks.empty()) g_.stacks = {z_.r};
}

bool ResolvableRowColumnSearch::BuildGroups() {
  const int v = z_.v, k = z_.k, s = z_.s, r = z_.r;
  // The layout comes first: the counts below are taken over its groups, and the row bound needs
  // its long row sizes.
  if (!BuildRowColumnGroupLayout(k, s, r, design_.planes(), g_.ncc, g_.ncr, g_.stacks, g_.nestedSizes,
                                 &layout_)) {
    return false;
  }
  // A requirement that is off keeps criterion 0 and bound 999999, so it adds nothing to the
  // objective and AtBounds holds for it.
  C_ = R_ = N_ = 0.0;
  columnBound_ = rowBound_ = kNoContiguityBound;
  if (g_.columns) {
    C_ = ContiguityCriterion(v, layout_.columns, &columnCounts_);
    columnBound_ = ColumnContiguityBound(v, k, s, g_.ncc, g_.stacks);
  }
  if (g_.rows) {
    R_ = ContiguityCriterion(v, layout_.rows, &rowCounts_);
    rowBound_ = RowContiguityBound(v, k, s, g_.ncr, layout_.rows.longSizes);
  }
  if (g_.nested) {
    const int NG = static_cast<int>(g_.nestedSizes.size());
    int*** nested = layout_.columns.nestedCodes.planes();
    nestedRows_.Resize(r, k, NG);
    nestedColumns_.Resize(r, s, NG);
    // Squares reward evenness: a row of 4 plots with two nested groups adds 4 + 4 = 8 when split 2
    // and 2, but 9 + 1 = 10 when split 3 and 1.
    N_ = RowCountSquares(NG, k, s, r, nested, nestedRows_.planes()) +
         ColumnCountSquares(NG, k, s, r, nested, nestedColumns_.planes());
  }
  return true;
}

bool ResolvableRowColumnSearch::BuildStrata(WorkPoll* poll) {
  const int v = z_.v, k = z_.k, s = z_.s, r = z_.r;
  StratumTables& t = strata_;
  BuildPositionIndex(r, k, s, design_.planes(), t.index.planes());
  // The cross tables are built from the position index, and the criteria and matrix from the cross
  // tables. A stop returns before c_ is set, so the criteria then do not belong to this design.
  if (!BuildCrossTables(v, k, s, r, t.pairs, t.index.planes(), t.RR.planes(), t.CR.planes(), t.RC.planes(),
                        t.CC.planes(), poll))
    return false;
  ComputeStratumCriteria(v, k, s, r, t.pairs, t.RR.planes(), t.CR.planes(), t.RC.planes(), t.CC.planes(), c_);
  BuildStratumMatrix(k, s, r, t.Matrix(), t.RR.planes(), t.CR.planes(), t.RC.planes(), t.CC.planes());
  return true;
}

// The test is one-sided, criterion below bound plus tolerance, and has a meaning only after
// BuildGroups.
bool ResolvableRowColumnSearch::AtBounds() const {
  return C_ < columnBound_ + kGroupBoundTolerance && R_ < rowBound_ + kGroupBoundTolerance;
}

double ResolvableRowColumnSearch::StrataTerm(const double c[3]) const {
  // Scales the criteria by the squared replicate size: k = 3 and s = 4 divide by 144.
  const double ks = static_cast<double>(z_.k) * z_.s;
  return (z_.WRC * c[0] + z_.WC * c[1] + z_.WR * c[2]) / (ks * ks);
}

double ResolvableRowColumnSearch::GroupTerms(double C, double R, double N) const {
  double terms = 0.0;
  if (g_.columns) terms += g_.columnWeight * C;
  if (g_.rows) terms += g_.rowWeight * R;
  if (g_.nested) terms += g_.nestedWeight * N;
  return terms;
}

void ResolvableRowColumnSearch::Draw(bool systematic) {
  // Both kinds of draw write move_, so a random draw also changes the place from which the next
  // systematic step goes on.
  if (systematic)
    StepRowColumnWalk(z_.withinColumn, z_.k, z_.s, z_.r, &move_);
  else
    DrawRowColumnPair(z_.withinColumn, z_.k, z_.s, z_.r, &move_);
  const PlotExchange& m = move_;
  t1_ = design_[m.rep][m.line1][m.place1];
  t2_ = design_[m.rep][m.line2][m.place2];
  // Deltas of requirements that are off must be 0, because ApplyGroups adds all three.
  dC_ = dR_ = dN_ = 0.0;
  if (g_.columns) {
    const ReplicateGroupLayout& L = layout_.columns;
    // Both plots lie in one replicate and so in one stack; the long group of plot 1 serves for
    // both.
    const int g = L.longGroup[m.rep][m.line1][m.place1];
    dC_ = GroupExchangeDelta(g, L.contiguousGroup[m.rep][m.line1][m.place1], g,
                             L.contiguousGroup[m.rep][m.line2][m.place2], t1_, t2_,
                             columnCounts_.planes());
  }
  if (g_.rows) {
    const ReplicateGroupLayout& L = layout_.rows;
    const int h = L.longGroup[m.rep][m.line1][m.place1];
    dR_ = GroupExchangeDelta(h, L.contiguousGroup[m.rep][m.line1][m.place1], h,
                             L.contiguousGroup[m.rep][m.line2][m.place2], t1_, t2_,
                             rowCounts_.planes());
  }
  if (g_.nested) {
    const OwnedCube<int>& nested = layout_.columns.nestedCodes;
    const int G1 = nested[m.rep][m.line1][m.place1], G2 = nested[m.rep][m.line2][m.place2];
    // Here rows and columns of the replicate play the part of the groups, and nested group codes
    // that of the treatments.
    dN_ = GroupExchangeDelta(m.rep, m.place1, m.rep, m.place2, G1, G2, nestedColumns_.planes()) +
          GroupExchangeDelta(m.rep, m.line1, m.rep, m.line2, G1, G2, nestedRows_.planes());
  }
}

double ResolvableRowColumnSearch::ObjectiveAfter() {
  StratumTables& t = strata_;
  StratumCriteriaChange(z_.v, z_.r, z_.k, z_.s, move_.rep, t1_, t2_, t.index.planes(),
                        t.RR.planes(), t.CR.planes(), t.RC.planes(), t.CC.planes(), c_, next_);
  return StrataTerm(next_) + GroupTerms(C_ + dC_, R_ + dR_, N_ + dN_);
}

// Leaves the stratum criteria alone, so BuildStrata has to run after a pre-search and before the
// first ObjectiveAfter.
double ResolvableRowColumnSearch::ProposeGroupInterchange(bool systematic) {
  Draw(systematic);
  return GroupTerms(C_ + dC_, R_ + dR_, N_ + dN_);
}

void ResolvableRowColumnSearch::ApplyGroups() {
  const PlotExchange& m = move_;
  design_[m.rep][m.line1][m.place1] = t2_;
  design_[m.rep][m.line2][m.place2] = t1_;
  ExchangeRowColumnGroupPlots(layout_, m.rep, m.line1, m.place1, t1_, m.line2, m.place2, t2_);
  C_ += dC_;
  R_ += dR_;
  N_ += dN_;
  if (g_.columns) {
    const ReplicateGroupLayout& L = layout_.columns;
    // Contiguous group numbers belong to plots, not treatments, so they read the same after the
    // exchange as they did in Draw.
    const int g = L.longGroup[m.rep][m.line1][m.place1];
    ExchangeGroupCounts(g, L.contiguousGroup[m.rep][m.line1][m.place1], g,
                        L.contiguousGroup[m.rep][m.line2][m.place2], t1_, t2_,
                        columnCounts_.planes());
  }
  if (g_.rows) {
    const ReplicateGroupLayout& L = layout_.rows;
    const int h = L.longGroup[m.rep][m.line1][m.place1];
    ExchangeGroupCounts(h, L.contiguousGroup[m.rep][m.line1][m.place1], h,
                        L.contiguousGroup[m.rep][m.line2][m.place2], t1_, t2_, rowCounts_.planes());
  }
  if (g_.nested) {
    // The nested layout already holds the exchanged groups: G1 now sits at
    // plot 2 and G2 at plot 1.
    const OwnedCube<int>& nested = layout_.columns.nestedCodes;
    const int G1 = nested[m.rep][m.line2][m.place2], G2 = nested[m.rep][m.line1][m.place1];
    ExchangeGroupCounts(m.rep, m.place1, m.rep, m.place2, G1, G2, nestedColumns_.planes());
    ExchangeGroupCounts(m.rep, m.line1, m.rep, m.line2, G1, G2, nestedRows_.planes());
  }
}

void ResolvableRowColumnSearch::Apply() {
  StratumTables& t = strata_;
  UpdateStratumTables(z_.k, z_.s, z_.r, move_.rep, t1_, t2_, t.index.planes(), t.RR.planes(),
                      t.CR.planes(), t.RC.planes(), t.CC.planes(), t.Matrix());
  // next_ is whatever the last ObjectiveAfter left; an Apply straight after Draw would store the
  // criteria of an earlier proposal.
  for (int j = 0; j < 3; ++j) c_[j] = next_[j];
  ApplyGroups();
}

bool ResolvableRowColumnMoves::RecordBest(double value) {
  if (annealing_) {
    if (!search_.AtBounds()) return false;
    record_(value);
    return true;
  }
  ++accepted_;
  // The counter is cleared only by a record. If the 50th accepted exchange is off the bounds,
  // counting goes on and the first later design at the bounds, say the 57th, is recorded.
  if (search_.AtBounds() && accepted_ >= kDescentRecordInterval) {
    record_(value);
    accepted_ = 0;
  }
  return true;
}

bool ResolvableRowColumnMoves::BeginsSystematicWalk(const AnnealingSchedule& schedule) {
  // True once dmin_ exceeds about 16.1 times T / c: with dmin_ = 0.01, T / c = 0.001 gives
  // exp(-10), still too large, and 0.0005 gives exp(-20), small enough. A dmin_ of 0 gives 1 and
  // never switches.
  return std::exp(-dmin_ / (schedule.T / schedule.c)) < 1e-7;
}

}  // namespace orv
