/*
 * Drives the search for a resolvable block design from a checked request to a stored result. The
 * groups are read first, then a random start is laid out and, where contiguity matters, the
 * pre-search can bring it to the contiguity minimum. The descent and the annealing then work
 * through the same moves object on one search and one record, both held by reference. A proposal
 * leaves its value for the acceptance that follows, and recording reads whatever design the search
 * currently holds.
 */
#include "blocks/resolvable_run.h"

#include <algorithm>
#include <cmath>

#include "frame/state/output_design.h"
#include "frame/search/search_values.h"
#include "platform/message_box.h"
#include "frame/state/shared_globals.h"
#include "frame/search/search_tolerance.h"

namespace orv {

// Fills a local copy first, so a refused request leaves the caller's groups untouched.
bool ResolvableGroupsOf(const DesignParameters& p, ResolvableGroups* groups, std::string* reason) {
  ResolvableGroups g;
  g.contiguous = p.Contiguous_by_columns != 0;
  g.nested = p.Nested != 0;
  g.contiguousWeight = g_ContiguousColumnsWeight;
  g.nestedWeight = g_NestedWeight;
  if (g.contiguous) {
    g.c = std::max(p.NumberOfContiguousColumns, 1);
    if (!LongGroupSizesOf(p, &g.longSizes, reason)) return false;
  }
  if (g.nested && !NestedGroupSizesOf(p, &g.nestedSizes, reason)) return false;
  *groups = g;
  return true;
}

void AcceptBestDesign(SearchWindow& window, ResolvableSearch& search, ResolvableRecord& record) {
  const double E = search.Efficiency();
  const bool nested = search.groups().nested;
  const double N = search.Nesting();
  // With ties recorded, E may fall short of the best by less than the tolerance; otherwise it must
  // exceed the best by more than it.
  const bool better = record.tiesRecorded ? E > record.bestE - kSearchTolerance : E > record.bestE + kSearchTolerance;
  if (!better && !(nested && N < record.bestN + kSearchTolerance)) return;
  record.bestE = E;
  // bestE can drop when only N admitted the design, but bestN only falls, so a run of near-ties
  // cannot creep upward.
  if (nested && record.bestN > N) record.bestN = N;
  RecordBestDesign(
      window, E, record.bound, [&search] { StoreResolvableDesign(search); },
      [E] { g_DesignResults.EfficiencyFactors[0] = E; }, !nested);
}

bool ResolvableMoves::RecordBest(double) {
  if (!AtContiguityMinimum(search_, record_)) return false;
  AcceptBestDesign(window_, search_, record_);
  return true;
}

bool ResolvableGroupsOrStop(CRunDialog& dialog, ResolvableGroups* groups) {
  std::string reason;
  if (ResolvableGroupsOf(dialog.m_DesignParameters, groups, &reason)) return true;
  dialog.RefuseParameters(reason.c_str());
  return false;
}

bool StartLayoutOrStop(CRunDialog& dialog, ResolvableSearch& search) {
  search.RandomStart();
  if (search.BuildGroups()) return true;
  dialog.RefuseParameters("The long column groups do not fit the replicates");
  return false;
}

void RunResolvableInterchanges(SearchWindow& window, ResolvableSearch& search,
                               ResolvableRecord& record, SearchKind kind, RecordRule rule,
                               bool referenceFollowsRecord) {
  // Set before the start is offered: N is then within tolerance of bestN, so a nested start at the
  // contiguity minimum is recorded whatever its E.
  if (search.groups().nested) record.bestN = search.Nesting();
  if (AtContiguityMinimum(search, record)) AcceptBestDesign(window, search, record);
  if (window.OptimumFound() || search.sizes().b < 2) return;
  const int64_t N = InterchangeCount(search.sizes());
  ResolvableMoves moves(window, search, record);
  const DescentResult descended =
      RunInterchangeDescent(window, moves, DescentOptionsFor(kind, N), search.Total());
  if (!window.Running() || window.OptimumFound()) return;
  AnnealingOptions annealing = AnnealingOptionsFor(kind, descended, N);
  annealing.record = rule;
  annealing.referenceFollowsRecord = referenceFollowsRecord;
  RunAnnealingOver(window, moves, annealing, descended.value);
}

// A refused draw leaves the total unwritten; a valid one keeps its value in next_, which Accept
// commits, so the two calls must belong to the same draw.
Proposal ResolvableMoves::Propose(bool systematic, double* total) {
  search_.Draw(systematic);
  if (search_.Evaluate(&next_) != 0) return Proposal::kInvalid;
  *total = next_ + search_.GroupTermsAfter();
  return Proposal::kValid;
}

bool ResolvableMoves::Accept(double total) {
  // Written as a negated comparison so that a NaN value is declined too.
  if (!(search_.Value() < kValueGuard)) return false;
  // A move that leaves the objective where it is (a symmetric copy of the
  // design) is declined: accepted, such moves keep a chain going at an ever
  // lower temperature and the annealing never leaves its level.
  if (std::fabs(total - search_.Total()) <= kNeutralMove) return false;
  search_.Commit(next_);
  search_.Apply();
  return true;
}

namespace {

// The block search's interchanges judged by its group terms alone.
class ResolvableLatinizeSubject : public LatinizeSubject {
 public:
  ResolvableLatinizeSubject(ResolvableSearch& search, double minimum)
      : search_(search), minimum_(minimum) {}
  double ProposeGroupInterchange(bool systematic) override {
    search_.Draw(systematic);
    // Evaluate is skipped, so there is no rank-two update to commit when this interchange is
    // applied.
    return search_.GroupTermsAfter();
  }
  void ApplyGroupInterchange() override { search_.Apply(); }
  double GroupValue() const override { return search_.GroupTerms(); }
  // Only contiguity decides the end; nested terms steer the moves through the group value.
  bool AtGroupBounds() const override { return search_.Contiguity() < minimum_ + kContiguityTolerance; }
  void ResetGroupWalk() override { search_.ResetWalk(); }

 private:
  ResolvableSearch& search_;
  double minimum_;
};

}  // namespace

bool RunLatinizePreSearch(SearchWindow& window, ResolvableSearch& search, double minimum) {
  ResolvableLatinizeSubject subject(search, minimum);
  if (subject.AtGroupBounds()) return true;
  const ResolvableSizes& s = search.sizes();
  LatinizeOptions options;
  // Counts treatments without fillers: v = 10, r = 2 gives 2 x 45 = 90, where InterchangeCount
  // gives 132 over 12 plots. The casts keep the products in 64 bits.
  options.pairs = static_cast<int64_t>(s.r) * (static_cast<int64_t>(s.v) * (s.v - 1) / 2);
  return LatinizeGroups(window, subject, options);
}

void StoreResolvableDesign(ResolvableSearch& search) {
  const ResolvableSizes& s = search.sizes();
  StoreOutputDesign(search.Design(), s.r, s.k, s.b);
}

}  // namespace orv
