/*
 * Keeps a resolvable design and the figures that judge it in step while two plots of one replicate
 * are exchanged at a time. RandomStart and BuildGroups come first, then Invert, whose matrix,
 * trace and value Evaluate starts from. Draw leaves the move, its two treatments and its group
 * deltas in members, and Evaluate, Apply and Commit read them there, so these work only on the
 * move drawn last. In a PlotExchange the place is the block and the line the position within it.
 */
#include "blocks/resolvable_search.h"

#include <cmath>
#include <utility>

#include "frame/numeric/count_services.h"
#include "frame/numeric/matrix_services.h"
#include "frame/state/output_design.h"
#include "frame/numeric/count_services.h"
#include "frame/numeric/matrix_services.h"

namespace orv {

ResolvableSearch::ResolvableSearch(const ResolvableSizes& sizes, const ResolvableGroups& groups)
    : s_(sizes), groups_(groups) {
  // Without contiguous groups the layout builder still gets usable sizes: one long group over all
  // replicates, {3} for r = 3, whatever the caller passed.
  if (!groups_.contiguous) {
    groups_.c = 1;
    groups_.longSizes = {s_.r};
  }
  if (!groups_.nested) groups_.nestedSizes.clear();
  design_.Resize(s_.r, s_.k, s_.b);
  blockSizes_.Resize(s_.r, s_.b);
  treatmentBlocks_.Resize(s_.v, s_.r);
  const int n = s_.InverseSize();
  A_.Resize(n, n);
  squared_ = n <= kSquaredFormLimit;
  if (squared_) B_.Resize(n, n);
  update_.z1.reserve(static_cast<size_t>(n));
  update_.z2.reserve(static_cast<size_t>(n));
  move_ = WalkStart();
  // K^-1 has a zero diagonal and -r off it. With r = 3 the entries are -3 and the refusal bound is
  // 8 kSingularCapacitance.
  coupledKinv_[0][1] = coupledKinv_[1][0] = -s_.r;
  coupledBound_ = kSingularCapacitance * 4.0 * (s_.r - 1);
}

void ResolvableSearch::RandomStart() {
  if (s_.unequal) {
    UnequalBlockSizes(s_.v, s_.b, s_.r, blockSizes_.rows(), design_.planes());
  } else {
    RandomInitialLayout(s_.v, s_.k, s_.b, s_.r, design_.planes());
    // Filled for equal blocks too, so BlockSizes() can be read in either case.
    for (int i = 0; i < s_.r; ++i)
      for (int j = 0; j < s_.b; ++j) blockSizes_[i][j] = s_.k;
  }
  BuildTreatmentBlockTable(s_.v, s_.k, s_.b, s_.r, design_.planes(), treatmentBlocks_.rows());
}

bool ResolvableSearch::BuildGroups() {
  if (!BuildReplicateGroupLayout(s_.k, s_.b, s_.r, design_.planes(), groups_.c, groups_.longSizes,
                                 groups_.nestedSizes, &layout_)) {
    return false;
  }
  // C and N are counted afresh here, and afterwards Apply only adds deltas to them. A new
  // RandomStart therefore needs a new BuildGroups. When the layout is refused above, both keep
  // their former values.
  C_ = groups_.contiguous ? ContiguityCriterion(s_.P, layout_, &contiguousCounts_) : 0.0;
  N_ = 0.0;
  if (groups_.nested) {
    const int NG = static_cast<int>(groups_.nestedSizes.size());
    nestedCounts_.Resize(s_.r, s_.b, NG);
    N_ = ColumnCountSquares(NG, s_.k, s_.b, s_.r, layout_.nestedCodes.planes(), nestedCounts_.planes());
  }
  return true;
}

namespace {

// A block-side inverse beyond the limit of Gauss-Jordan's with fewer
// treatments than blocks goes through the treatment side, in O(v^3 + n^2 k)
// instead of O(n^3).
bool ThroughTreatments(const ResolvableSizes& s) {
  return !s.unequal && s.InverseSize() > kGaussJordanLimit && s.InverseSize() > s.v;
}

}  // namespace

// Counts in 64 bits what the constructor and Invert will allocate, so its conditions must change
// together with theirs. With n = 2000 the inverse and its square take 8,000,000 doubles; with n =
// 2001 the square is dropped and 4,004,001 remain, before any treatment-side work.
TableNeed ResolvableSearch::TablesFit(const ResolvableSizes& s) {
  const uint64_t n = static_cast<uint64_t>(s.InverseSize());
  uint64_t doubles = n * n;
  if (n <= static_cast<uint64_t>(kSquaredFormLimit)) doubles += n * n;
  if (ThroughTreatments(s)) doubles += (n + s.v) * static_cast<uint64_t>(s.v);
  // Design, block sizes, the treatments' blocks and the group layout's codes.
  const uint64_t plots = static_cast<uint64_t>(s.r) * s.k * s.b;
  const uint64_t ints = 5 * plots + static_cast<uint64_t>(s.v) * s.r;
  return SearchTablesNeed(doubles, ints);
}

// The information matrix is built in A_ and inverted in place, so after a failure A_ no longer
// holds the previous inverse. B_ is formed last, from the finished A_.
bool ResolvableSearch::Invert(bool* outOfMemory) {
  if (outOfMemory) *outOfMemory = false;
  const int n = s_.InverseSize();
  if (ThroughTreatments(s_)) {
    if (BlockSideInverseThroughTreatments(s_.v, s_.k, s_.b, s_.r, design_.planes(), A_.rows(),
                                          poll_) != 0) {
      return false;
    }
  } else {
    if (s_.unequal)
      BuildTreatmentInformationMatrix(s_.v, s_.b, s_.r, blockSizes_.rows(), design_.planes(), A_.rows());
    else
      BuildBlockInformationMatrix(s_.v, s_.k, s_.b, s_.r, design_.planes(), A_.rows());
    if (InformationInverse(n, A_.rows(), outOfMemory, poll_) != 0) return false;
  }
  value_ = EfficiencyFromTrace(0, n, s_.unequal ? s_.r : s_.k, A_.rows());
  trace_ = MatrixTrace(n, A_.rows());
  if (squared_ && !SquareSymmetric(n, A_.rows(), B_.rows(), poll_)) return false;
  commitsSinceSquare_ = 0;
  return true;
}

bool ResolvableSearch::InvertIfConnected(bool* outOfMemory) {
  // Cleared here as well because a disconnected design short-circuits the call to Invert, which
  // would otherwise clear it.
  if (outOfMemory) *outOfMemory = false;
  return DesignConnected(s_.v, s_.k, s_.b, s_.r, design_.planes()) && Invert(outOfMemory);
}

void ResolvableSearch::Draw(bool systematic) {
  if (s_.unequal) {
    if (systematic)
      StepUnequalBlockWalk(s_.b, s_.r, blockSizes_.rows(), &move_);
    else
      DrawUnequalBlockMove(s_.b, s_.r, blockSizes_.rows(), &move_);
  } else {
    if (systematic)
      StepEqualBlockWalk(s_.k, s_.b, s_.r, &move_);
    else
      DrawEqualBlockMove(s_.k, s_.b, s_.r, &move_);
  }
  const PlotExchange& m = move_;
  t1_ = design_[m.rep][m.line1][m.place1];
  t2_ = design_[m.rep][m.line2][m.place2];
  // Zeroed first, so that GroupTermsAfter and Apply can add both deltas whether or not the group
  // kind is in use.
  dC_ = dN_ = 0.0;
  if (groups_.contiguous) {
    const int L = layout_.longGroup[m.rep][m.line1][m.place1];
    dC_ = GroupExchangeDelta(L, layout_.contiguousGroup[m.rep][m.line1][m.place1], L,
                             layout_.contiguousGroup[m.rep][m.line2][m.place2], t1_, t2_,
                             contiguousCounts_.planes());
  }
  if (groups_.nested) {
    g1_ = layout_.nestedCodes[m.rep][m.line1][m.place1];
    g2_ = layout_.nestedCodes[m.rep][m.line2][m.place2];
    dN_ = GroupExchangeDelta(m.rep, m.place1, m.rep, m.place2, g1_, g2_, nestedCounts_.planes());
  }
}

double ResolvableSearch::GroupTermsAfter() const {
  return groups_.contiguousWeight * (C_ + dC_) + groups_.nestedWeight * (N_ + dN_);
}

// Changes neither the design nor A_; the pending update stays in update_ for Commit. A refused
// move leaves the present value in *newValue. Both sides read the tables as they were before the
// exchange, so this must run before Apply.
int ResolvableSearch::Evaluate(double* newValue) {
  *newValue = value_;
  const int n = s_.InverseSize();
  const double scale = s_.unequal ? s_.r : s_.k;
  if (s_.unequal) {
    if (!TreatmentSideChange(design_.planes(), blockSizes_.rows(), move_, &w1_, &w2_, &d1_, &d2_)) return 1;
    if (squared_) {
      return EvaluateRankTwoUpdateSquared(n, A_.rows(), B_.rows(), trace_, w1_, w2_, d1_, d2_, scale,
                                          &update_, newValue);
    }
    return EvaluateRankTwoUpdate(n, A_.rows(), trace_, w1_, w2_, d1_, d2_, scale, &update_, newValue);
  }
  // In a single replicate each treatment lies in one block only, so no exchange can connect the
  // blocks.
  if (s_.r < 2) return 1;
  if (squared_) {
    // The change vectors are formed only for a commit.
    double AV[2][2], BV[2][2];
    BlockSideCoupledForms(A_.rows(), B_.rows(), s_.r, move_.rep, t1_, t2_, treatmentBlocks_.rows(), AV, BV);
    return CoupledRankTwoUpdateFromForms(n, trace_, AV, BV, coupledKinv_, coupledBound_, scale, &update_,
                                         newValue);
  }
  BlockSideChange(s_.r, move_.rep, t1_, t2_, treatmentBlocks_.rows(), &w1_, &w2_, &d1_, &d2_);
  BlockSideChangeVectors(n, A_.rows(), s_.r, move_.rep, t1_, t2_, treatmentBlocks_.rows(), &update_);
  return CompleteRankTwoUpdate(n, trace_, w1_, w2_, d1_, d2_, scale, &update_, newValue);
}

// Call once per Draw: a second call would swap the treatmentBlocks_ entries back and add the
// deltas again. Without nested groups g1_ and g2_ stay 0, and that is the code written.
void ResolvableSearch::Apply() {
  const PlotExchange& m = move_;
  design_[m.rep][m.line2][m.place2] = t1_;
  design_[m.rep][m.line1][m.place1] = t2_;
  std::swap(treatmentBlocks_[t1_][m.rep], treatmentBlocks_[t2_][m.rep]);
  layout_.nestedCodes[m.rep][m.line2][m.place2] = g1_;
  layout_.nestedCodes[m.rep][m.line1][m.place1] = g2_;
  SetJoinedCode(layout_, m.rep, m.line2, m.place2, t1_);
  SetJoinedCode(layout_, m.rep, m.line1, m.place1, t2_);
  if (groups_.contiguous) {
    const int L = layout_.longGroup[m.rep][m.line1][m.place1];
    ExchangeGroupCounts(L, layout_.contiguousGroup[m.rep][m.line1][m.place1], L,
                        layout_.contiguousGroup[m.rep][m.line2][m.place2], t1_, t2_,
                        contiguousCounts_.planes());
  }
  if (groups_.nested)
    ExchangeGroupCounts(m.rep, m.place1, m.rep, m.place2, g1_, g2_, nestedCounts_.planes());
  C_ += dC_;
  N_ += dN_;
}

void ResolvableSearch::Commit(double newValue) {
  const int n = s_.InverseSize();
  if (!squared_) {
    trace_ = CommitSpatialSwap(n, update_, A_.rows());
  } else {
    // Evaluate worked from the forms alone on this path, so w1_ and w2_ are worked out here before
    // the update needs them.
    if (!s_.unequal) BlockSideCoupledChange(s_.r, move_.rep, t1_, t2_, treatmentBlocks_.rows(), &w1_, &w2_);
    trace_ = CommitRankTwoUpdateSquared(n, w1_, w2_, &update_, A_.rows(), B_.rows());
    // With n = 12 the square is formed afresh at every 48th commit.
    if (++commitsSinceSquare_ >= 4 * int64_t{n}) {
      // A stop while B is formed ends the search: B is not read again.
      SquareSymmetric(n, A_.rows(), B_.rows(), poll_);
      commitsSinceSquare_ = 0;
    }
  }
  value_ = newValue;
}

// Skips Evaluate and Commit, so the group criteria stay current but A_, value_ and trace_ do not.
// Call Invert before using those again.
void ResolvableSearch::RandomInterchange() {
  Draw(false);
  Apply();
}

double ResolvableSearch::EfficiencyOf(double value) const {
  if (s_.unequal) return (s_.v - 1) / value;
  // With v = 16, n = 12 and value = 14 this gives 15 / (14 + 4) = 0.833.
  return (s_.v - 1) / (value + s_.v - s_.InverseSize());
}

}  // namespace orv
