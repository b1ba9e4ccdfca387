#include "frame/search/search_values.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace orv {

namespace {

constexpr int kUncapped = std::numeric_limits<int>::max();
constexpr auto kEach = FallbackRule::kEachWhenUnset;

// The last column: whether neutral moves keep a chain going. Not counting
// them was measured over ten seeds per search; they stay counted where that
// made designs worse: the resolvable block searches (equal and unequal
// blocks: the median or the worst seed fell) and the two-stage row-column
// search (the median fell on (100,10,20,2)); also where nothing spoke for
// the change: the non-resolvable block search (a continuous objective, no
// neutral moves) and the pre-searches, whose effect could not be told apart
// from that of the searches they serve.
const SearchValues kValues[] = {
    // P    descent length             restart fallbacks                                  T0 rule       p      L+1    caps neutral
    {0.7, DescentLength::kAllMoves,    true,  FallbackRule::kBothWhenSmallestUnset, 0.01, 10.0, 10.0, 200.0, 1e-9, false, kUncapped, kUncapped, false},
    {0.8, DescentLength::kCappedMoves, false, kEach, 0.0001, 10.0, 10.0, 0.0, 1e-7, true, kUncapped, kUncapped, true},
    {0.8, DescentLength::kCappedMoves, true,  kEach, 0.0001, 10.0, 10.0, 0.0, 1e-7, true, kUncapped, kUncapped, true},
    {0.8, DescentLength::kCappedMoves, true,  kEach, 0.0001, 10.0, 10.0, 0.0, 1e-7, true, kUncapped, kUncapped, true},
    {0.7, DescentLength::kPasses,      false, kEach, 0.0001, 10.0, 10.0, 0.0, 1e-14, false, kUncapped, kUncapped, false},
    {0.7, DescentLength::kAllMoves,    false, kEach, 0.0001, 2.0,  10.0, 0.0, 1e-7, true, 100000, 10000, false},
    {0.8, DescentLength::kCappedMoves, true,  kEach, 0.0001, 10.0, 10.0, 0.0, 1e-7, true, kUncapped, kUncapped, true},
    {0.8, DescentLength::kAllMoves,    true,  kEach, 0.0001, 2.0,  10.0, 0.0, 1e-7, true, kUncapped, kUncapped, false},
    {0.7, DescentLength::kCappedMoves, true,  FallbackRule::kRaiseSmallest, 0.0001, 1.0, 10.0, 0.0, 1e-7, true, kUncapped, kUncapped, false},
    {0.8, DescentLength::kCappedMoves, true,  kEach, 0.0001, 10.0, 10.0, 0.0, 1e-7, true, kUncapped, kUncapped, false},
    {0.8, DescentLength::kPasses,      false, kEach, 0.0001, 10.0, 10.0, 0.0, 1e-9, false, kUncapped, kUncapped, false},
    {0.8, DescentLength::kCappedMoves, false, kEach, 0.0001, 10.0, 10.0, 0.0, 1e-7, true, kUncapped, kUncapped, false},
    {0.8, DescentLength::kCappedMoves, false, kEach, 0.0001, 10.0, 10.0, 0.0, 1e-7, true, kUncapped, kUncapped, false},
    {0.8, DescentLength::kCappedMoves, false, kEach, 0.0001, 10.0, 10.0, 0.0, 1e-7, true, kUncapped, kUncapped, false},
    {0.9, DescentLength::kCappedMoves, false, kEach, 0.0001, 10.0, 10.0, 0.0, 1e-9, true, kUncapped, kUncapped, false},
    {0.8, DescentLength::kAllMoves,    true,  kEach, 0.0001, 2.0,  1.0,  0.0, 1e-7, true, 100000, 10000, true},
};
// One row per SearchKind, in its order.
static_assert(std::size(kValues) == kSearchKindCount, "kValues needs a row for every SearchKind");

}  // namespace

const SearchValues& ValuesOf(SearchKind kind) { return kValues[static_cast<int>(kind)]; }

DescentOptions DescentOptionsFor(SearchKind kind, int64_t N) {
  const SearchValues& values = ValuesOf(kind);
  DescentOptions options;
  switch (values.length) {
    case DescentLength::kCappedMoves:
      options.steps = std::min<int64_t>(N, 10000);
      break;
    case DescentLength::kAllMoves:
      options.steps = N;
      break;
    case DescentLength::kPasses:
      options.steps = std::numeric_limits<int64_t>::max();
      break;
  }
  options.restarted = values.restarted;
  options.fallbackRule = values.fallbackRule;
  options.fallbackSmallest = values.fallbackSmallest;
  options.fallbackLargest = values.fallbackLargest;
  return options;
}

AnnealingOptions AnnealingOptionsFor(SearchKind kind, const DescentResult& descent,
                                     int64_t N) {
  const SearchValues& values = ValuesOf(kind);
  AnnealingOptions options;
  options.T0 = std::max(values.T0Factor * descent.largest, values.T0Floor);
  options.dmin = descent.smallest;
  options.p = values.p;
  options.trials = AnnealingTrialCount(values.P, N, values.trialCap);
  options.coldestTrials = static_cast<int>(std::clamp<int64_t>(N, 1, values.coldestCap));
  options.extraTrial = values.extraTrial;
  options.neutralMovesContinueChain = values.neutralMovesContinueChain;
  return options;
}

}  // namespace orv
