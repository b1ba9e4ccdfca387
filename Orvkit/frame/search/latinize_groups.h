#pragma once
// The latinization pre-search of the resolvable searches: before any
// efficiency is computed, interchanges judged by the group criteria alone
// (contiguity of columns, of rows, and optionally nested groups) bring every
// contiguity criterion in use to its bound.
//
// A search takes part through `LatinizeSubject`: its own move, its group
// criteria and their bounds. The pre-search is a descent over all
// N = r v (v - 1) / 2 interchanges within replicates, then, unless it got
// there, an annealing started at the descent's largest gain; both end the
// moment an applied interchange leaves every contiguity criterion at its
// bound, or when the window stops (Stop, close, time limit). Reaching the
// bounds ends only the pre-search: the window's own running flag is never
// cleared for it, so a Stop taken in the same step still ends the stage.
//
// Typical use by a search stage:
//   LatinizeOptions options;  options.pairs = N;  options.ratioForm = true;
//   if (!LatinizeGroups(window, subject, options)) return;  // window stopped
#include <cstdint>

#include "frame/search/interchange_search.h"

namespace orv {

class LatinizeSubject {
 public:
  virtual ~LatinizeSubject() = default;
  // Draws the next interchange with the search's own move (the systematic
  // walk or a random draw) and returns the pre-search value after it: the
  // weighted group criteria in use.
  virtual double ProposeGroupInterchange(bool systematic) = 0;
  // Makes the drawn interchange in the design, group layouts and counts.
  virtual void ApplyGroupInterchange() = 0;
  // The pre-search value of the current design.
  virtual double GroupValue() const = 0;
  // Whether every contiguity criterion in use is within 1e-7 of its bound.
  virtual bool AtGroupBounds() const = 0;
  // The coldest level's walk starts again.
  virtual void ResetGroupWalk() = 0;
};

struct LatinizeOptions {
  // N, the interchanges within replicates: the descent's length, and the
  // annealing's trial count and coldest walk.
  int64_t pairs = 0;
  // An accepted interchange sets the descent's step count to this (0: it
  // ends after N - 1 steps without a gain; -1: after N).
  int64_t restartStep = 0;
  // L from ln((N - 1) / N) instead of ln(1 - 1/N).
  bool ratioForm = false;
  // The uniform number is drawn also during the systematic walk.
  bool drawInSystematic = false;
};

// The subject's interchanges as the skeleton drives them; remembers whether
// an applied interchange left the criteria at their bounds.
class LatinizeMoves : public InterchangeMoves {
 public:
  explicit LatinizeMoves(LatinizeSubject& subject) : subject_(subject) {}

  Proposal Propose(bool systematic, double* value) override {
    *value = subject_.ProposeGroupInterchange(systematic);
    return Proposal::kValid;
  }
  bool Accept(double) override {
    subject_.ApplyGroupInterchange();
    if (subject_.AtGroupBounds()) reached_ = true;
    return true;
  }
  bool RecordBest(double) override { return false; }
  void ResetCounters() override { subject_.ResetGroupWalk(); }
  bool ReachedBounds() const { return reached_; }

 private:
  LatinizeSubject& subject_;
  bool reached_ = false;
};

// The window as the pre-search sees it: running until the bounds are
// reached (the window itself keeps running) or the window stops; it
// records nothing and shows no status.
class LatinizeWindow : public SearchWindow {
 public:
  LatinizeWindow(SearchWindow& window, const LatinizeMoves& moves) : window_(window), moves_(moves) {}
  bool Running() const override { return window_.Running() && !moves_.ReachedBounds(); }
  bool OptimumFound() const override { return false; }
  void PumpMessages() override { window_.PumpMessages(); }
  void TestTimeLimit() override { window_.TestTimeLimit(); }
  void SetStatus(const char*) override {}
  void ShowProgressLine(double, double) override {}
  void MarkDesignFound() override {}
  void StopAtOptimum() override {}
  void AnnealingLevelExceeded() override { window_.AnnealingLevelExceeded(); }

 private:
  SearchWindow& window_;
  const LatinizeMoves& moves_;
};

// The descent: the systematic walk from where the subject's walk stands,
// each step first advancing it; no record, no status; fallback gains
// 0.0001 and 2.0 however it ended.
DescentResult LatinizeDescent(LatinizeWindow& window, LatinizeMoves& moves,
                              const LatinizeOptions& options, double value);
// The annealing's options: T0 = the descent's largest gain, dmin its
// smallest, p = 1e-7, L at most 100000, coldest walk min(N, 10000), no
// record and no idling.
AnnealingOptions LatinizeAnnealingOptions(const LatinizeOptions& options, const DescentResult& descent);
// The annealing; it ends only at the bounds or when the window stops.
void LatinizeAnnealing(LatinizeWindow& window, LatinizeMoves& moves,
                       const LatinizeOptions& options, const DescentResult& descent);

// The whole pre-search. Returns true when every contiguity criterion
// reached its bound (the "bounds reached" flag), false when the window
// stopped first.
bool LatinizeGroups(SearchWindow& window, LatinizeSubject& subject, const LatinizeOptions& options);

}  // namespace orv
