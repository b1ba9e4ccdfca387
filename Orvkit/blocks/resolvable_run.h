#pragma once
// What the two resolvable block run windows share: the search's moves as
// the interchange skeleton drives them, the contiguity pre-search's moves
// and window, the groups of a request, and the copy of a design into the
// shared output design.
#include <string>
#include <vector>

#include "blocks/resolvable_search.h"
#include "frame/records/design_parameters.h"
#include "frame/window/run_dialog.h"
#include "frame/search/interchange_search.h"
#include "frame/search/latinize_groups.h"
#include "frame/search/search_values.h"

namespace orv {

// Where the contiguity criterion counts as at its minimum.
constexpr double kContiguityTolerance = 1e-7;
// A move changing the objective by no more than this is neutral.
constexpr double kNeutralMove = 1e-7;
// An interchange is applied only while the current value is below this.
constexpr double kValueGuard = 999998.9999999;

// The contiguous and nested groups of a request (weights from the search
// parameters), or the reason they cannot be used: long groups whose sizes
// are not 1 to r each, r in all, or group counts beyond their tables.
bool ResolvableGroupsOf(const DesignParameters& p, ResolvableGroups* groups, std::string* reason);
// The same in a window: the reason is shown and the window stopped.
bool ResolvableGroupsOrStop(CRunDialog& dialog, ResolvableGroups* groups);
// The random start layout with its group layout and counts; false (the
// window stopped) when the groups do not fit it.
bool StartLayoutOrStop(CRunDialog& dialog, ResolvableSearch& search);

// What the record-best step compares against.
struct ResolvableRecord {
  double bound = 0.0;
  double minimum = 999999.0;  // Cmin: 999999 without contiguous groups
  double bestE = 0.0;
  double bestN = 999999.0;
  // An efficiency factor equal to the best within 1e-7 is recorded again
  // (else it must exceed the best by 1e-7).
  bool tiesRecorded = false;
};

// Whether the contiguity criterion is at its minimum (always without
// contiguous groups).
inline bool AtContiguityMinimum(const ResolvableSearch& search, const ResolvableRecord& record) {
  return search.Contiguity() < record.minimum + kContiguityTolerance;
}

// The record-best step: a design better in E, or with nested groups not
// worse in N, becomes the best: its efficiency factor into the results, the
// progress line, the design stored while the window runs, and at the bound
// (never with nested groups) the optimum stop.
void AcceptBestDesign(SearchWindow& window, ResolvableSearch& search, ResolvableRecord& record);

// Whether every design at the contiguity minimum is disconnected: two
// replicates in one long group whose blocks form two equal contiguous
// groups. The minimum puts each treatment once in each group, so the second
// replicate holds the halves of the first swapped and they never meet.
inline bool LatinizedDesignsDisconnected(int b, int c, const std::vector<int>& longSizes) {
  return longSizes.size() == 1 && longSizes[0] == 2 && b == 2 * c;
}

// The start recorded when at the contiguity minimum (its nested criterion
// the first best), then the descent and,
// while the window runs short of the optimum, the annealing, whose records
// follow the given rule (referenceFollowsRecord: the reference moves to
// every recorded total, else it stays the descent's final total). Nothing
// runs when the design has a single block per replicate (no interchange).
void RunResolvableInterchanges(SearchWindow& window, ResolvableSearch& search,
                               ResolvableRecord& record, SearchKind kind, RecordRule rule,
                               bool referenceFollowsRecord);

// Efficiency moves: an interchange is drawn and evaluated by the rank-two
// update (refused ones are skipped); the objective is value + group terms.
// Accept commits the update and applies the interchange; a design at the
// contiguity minimum goes to the record-best step.
class ResolvableMoves final : public InterchangeMoves {
 public:
  ResolvableMoves(SearchWindow& window, ResolvableSearch& search, ResolvableRecord& record)
      : window_(window), search_(search), record_(record) {}

  Proposal Propose(bool systematic, double* total) override;
  bool Accept(double total) override;
  bool RecordBest(double) override;
  void ResetCounters() override { search_.ResetWalk(); }

 private:
  SearchWindow& window_;
  ResolvableSearch& search_;
  ResolvableRecord& record_;
  double next_ = 0.0;
};

// The pre-search (frame/search/latinize_groups.h) on the contiguity criterion and
// the nested groups, over all Npairs = r v (v - 1) / 2 pairs. Returns true
// when the contiguity criterion reached its minimum, at once for a start
// already there (false: the window stopped).
bool RunLatinizePreSearch(SearchWindow& window, ResolvableSearch& search, double minimum);

// The design (r x k x b codes, fillers included) into g_OutputDesign, within
// the tables held.
void StoreResolvableDesign(ResolvableSearch& search);

}  // namespace orv
