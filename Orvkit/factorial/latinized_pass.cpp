#include "factorial/latinized_pass.h"

#include "frame/search_values.h"

namespace orv {

namespace {

// The class's moves judged by the pass value alone; no inverse is involved.
class LatinizeMoves : public InterchangeMoves {
 public:
  explicit LatinizeMoves(FactorialClassMoves& ops) : ops_(ops) {}

  Proposal Propose(bool systematic, double* value) override {
    ops_.InterchangeTreatments(systematic);
    *value = ops_.GroupTerms();
    return Proposal::kValid;
  }
  bool Accept(double) override {
    ops_.ApplyInterchange();
    if (ops_.OffersRecord()) atBounds_ = true;
    return true;
  }
  bool RecordBest(double) override { return false; }
  void ResetCounters() override { ops_.ResetCounters(); }
  bool AtBounds() const { return atBounds_; }

 private:
  FactorialClassMoves& ops_;
  bool atBounds_ = false;
};

// The window as the pass sees it: it runs until the bounds are reached (the
// window itself keeps running) or the window stops.
class LatinizeWindow : public SearchWindow {
 public:
  LatinizeWindow(SearchWindow& window, const LatinizeMoves& moves)
      : window_(window), moves_(moves) {}
  bool Running() const override { return window_.Running() && !moves_.AtBounds(); }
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

}  // namespace

int64_t LatinizedExchangeCount(int v, int r) {
  return static_cast<int64_t>(r) * v * (static_cast<int64_t>(v) - 1) / 2;
}

LatinizedPassResult LatinizeGroups(SearchWindow& window, FactorialClassMoves& moves,
                                   int64_t Nlat, double value) {
  LatinizeMoves pass(moves);
  LatinizeWindow latinize(window, pass);
  LatinizedPassResult result;

  DescentOptions descent = DescentOptionsFor(SearchKind::kPreSearch, Nlat);
  // Every gain starts the count of failed proposals again: the descent ends
  // after Nlat failures in a row.
  descent.restartStep = -1;
  descent.recordBest = false;
  descent.statusOnStop = false;
  moves.StartDescentWalk();
  result.descent = RunInterchangeDescent(latinize, pass, descent, value);
  if (latinize.Running()) {
    AnnealingOptions annealing = AnnealingOptionsFor(SearchKind::kPreSearch, result.descent, Nlat);
    annealing.trials = AnnealingTrialCount(ValuesOf(SearchKind::kPreSearch).P, Nlat,
                                           ValuesOf(SearchKind::kPreSearch).trialCap, true);
    annealing.record = RecordRule::kNone;
    annealing.idleAfterOptimum = false;
    annealing.drawInSystematic = true;
    result.annealed = true;
    result.T0 = annealing.T0;
    result.dmin = annealing.dmin;
    RunInterchangeAnnealing(latinize, pass, annealing, result.descent.value);
  }
  result.atBounds = pass.AtBounds();
  return result;
}

}  // namespace orv
