#include "factorial/latinized_pass.h"

#include "frame/latinize_groups.h"

namespace orv {

namespace {

// The class's moves judged by the pass value alone; no inverse is involved.
class FactorialLatinizeSubject : public LatinizeSubject {
 public:
  FactorialLatinizeSubject(FactorialClassMoves& ops, double value) : ops_(ops), value_(value) {}

  double ProposeGroupInterchange(bool systematic) override {
    ops_.InterchangeTreatments(systematic);
    return proposed_ = ops_.GroupTerms();
  }
  void ApplyGroupInterchange() override {
    ops_.ApplyInterchange();
    value_ = proposed_;
  }
  double GroupValue() const override { return value_; }
  bool AtGroupBounds() const override { return ops_.OffersRecord(); }
  void ResetGroupWalk() override { ops_.ResetCounters(); }

 private:
  FactorialClassMoves& ops_;
  double value_;
  double proposed_ = 0.0;
};

}  // namespace

int64_t LatinizedExchangeCount(int v, int r) {
  return static_cast<int64_t>(r) * v * (static_cast<int64_t>(v) - 1) / 2;
}

LatinizedPassResult LatinizeGroups(SearchWindow& window, FactorialClassMoves& moves,
                                   int64_t Nlat, double value) {
  FactorialLatinizeSubject subject(moves, value);
  LatinizeMoves pass(subject);
  LatinizeWindow latinize(window, pass);
  LatinizedPassResult result;

  LatinizeOptions options;
  options.pairs = Nlat;
  // Every gain starts the count of failed proposals again: the descent ends
  // after Nlat failures in a row.
  options.restartStep = -1;
  options.ratioForm = true;
  options.drawInSystematic = true;
  moves.StartDescentWalk();
  result.descent = LatinizeDescent(latinize, pass, options, value);
  if (latinize.Running()) {
    const AnnealingOptions annealing = LatinizeAnnealingOptions(options, result.descent);
    result.annealed = true;
    result.T0 = annealing.T0;
    result.dmin = annealing.dmin;
    LatinizeAnnealing(latinize, pass, options, result.descent);
  }
  result.atBounds = pass.ReachedBounds();
  return result;
}

}  // namespace orv
