/*
 * Adapts a class's own moves to the shared group pre-search. The adapter forwards proposals,
 * applications and the test for the bounds to the moves object, and holds only the starting value
 * itself. The descent walk is started before LatinizeGroups takes control.
 */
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
    return ops_.GroupTerms();
  }
  void ApplyGroupInterchange() override { ops_.ApplyInterchange(); }
  double GroupValue() const override { return value_; }
  bool AtGroupBounds() const override { return ops_.OffersRecord(); }
  void ResetGroupWalk() override { ops_.ResetCounters(); }

 private:
  FactorialClassMoves& ops_;
  double value_;
};

}  // namespace

int64_t LatinizedExchangeCount(int v, int r) {
  // Casting before multiplying keeps the product in 64 bits: r = 2 and v = 50000 give 2499950000,
  // more than a 32-bit int holds. The halving is exact, since v or v - 1 is even.
  return static_cast<int64_t>(r) * v * (static_cast<int64_t>(v) - 1) / 2;
}

bool RunLatinizedPass(SearchWindow& window, FactorialClassMoves& moves, int64_t Nlat, double value) {
  moves.StartDescentWalk();
  FactorialLatinizeSubject subject(moves, value);
  LatinizeOptions options;
  options.pairs = Nlat;
  options.restartStep = -1;  // every gain starts the count of failures again
  options.ratioForm = true;
  options.drawInSystematic = true;
  return LatinizeGroups(window, subject, options);
}

}  // namespace orv
