#pragma once
// What the two resolvable block run windows share: the search's moves as
// the interchange skeleton drives them, the contiguity pre-search's moves
// and window, the groups of a request, and the copy of a design into the
// shared output design.
#include <functional>

#include "blocks/resolvable_search.h"
#include "frame/design_parameters.h"
#include "frame/interchange_search.h"

namespace orv {

// Where the contiguity criterion counts as at its minimum.
constexpr double kContiguityTolerance = 1e-7;
// An interchange is applied only while the current value is below this.
constexpr double kValueGuard = 999998.9999999;

// The contiguous and nested groups of a request (weights from the search
// parameters), or the reason they cannot be used: long groups whose sizes
// are not 1 to r each, r in all, or group counts beyond their tables.
bool ResolvableGroupsOf(const DesignParameters& p, ResolvableGroups* groups, std::string* reason);

// Efficiency moves: an interchange is drawn and evaluated by the rank-two
// update (refused ones are skipped); the objective is value + group terms.
// Accept commits the update and applies the interchange; the record-best
// step is the caller's (it returns whether the design was handed on).
class ResolvableMoves : public InterchangeMoves {
 public:
  ResolvableMoves(ResolvableSearch& search, std::function<bool()> recordBest)
      : search_(search), recordBest_(std::move(recordBest)) {}

  Proposal Propose(bool systematic, double* total) override;
  bool Accept(double total) override;
  bool RecordBest(double) override { return recordBest_(); }
  void ResetCounters() override { search_.ResetWalk(); }

 private:
  ResolvableSearch& search_;
  std::function<bool()> recordBest_;
  double next_ = 0.0;
};

// The contiguity pre-search: interchanges judged by the group terms alone
// (the information matrix is not touched), ending as soon as an applied
// interchange brings the contiguity criterion to its minimum.
class LatinizeMoves : public InterchangeMoves {
 public:
  LatinizeMoves(ResolvableSearch& search, double minimum) : search_(search), minimum_(minimum) {}

  Proposal Propose(bool systematic, double* total) override;
  bool Accept(double total) override;
  bool RecordBest(double) override { return false; }
  void ResetCounters() override { search_.ResetWalk(); }
  bool ReachedMinimum() const { return reached_; }

 private:
  ResolvableSearch& search_;
  double minimum_;
  bool reached_ = false;
};

// The window as the pre-search sees it: running until the minimum is
// reached (the window itself keeps running) or the window stops.
class LatinizeWindow : public SearchWindow {
 public:
  LatinizeWindow(SearchWindow& window, const LatinizeMoves& moves) : window_(window), moves_(moves) {}
  bool Running() const override { return window_.Running() && !moves_.ReachedMinimum(); }
  bool OptimumFound() const override { return false; }
  void PumpMessages() override { window_.PumpMessages(); }
  void TestTimeLimit() override { window_.TestTimeLimit(); }
  void SetStatus(const char* text) override { window_.SetStatus(text); }
  void ShowProgressLine(double value, double bound) override { window_.ShowProgressLine(value, bound); }
  void MarkDesignFound() override {}
  void StopAtOptimum() override {}
  void AnnealingLevelExceeded() override { window_.AnnealingLevelExceeded(); }

 private:
  SearchWindow& window_;
  const LatinizeMoves& moves_;
};

// The pre-search: a descent over all Npairs = r v (v - 1) / 2 pairs, then an
// annealing started at the descent's largest gain. Returns true when the
// contiguity criterion reached its minimum (false: the window stopped).
bool RunLatinizePreSearch(SearchWindow& window, ResolvableSearch& search, double minimum);

// The design (r x k x b codes, fillers included) into g_OutputDesign, within
// the tables held.
void StoreResolvableDesign(ResolvableSearch& search);

}  // namespace orv
