/*
 * Runs a descent and then, if the wrapped window is still running, an annealing, both judged by
 * the subject's group criteria alone. The moves object applies interchanges and raises a flag once
 * the bounds are met. The window wrapper reads that flag, so the pre-search ends while the
 * caller's window keeps running.
 */
#include "frame/search/latinize_groups.h"

#include "frame/search/search_values.h"

namespace orv {

DescentResult LatinizeDescent(LatinizeWindow& window, LatinizeMoves& moves,
                              const LatinizeOptions& options, double value) {
  DescentOptions descent = DescentOptionsFor(SearchKind::kPreSearch, options.pairs);
  descent.restartStep = options.restartStep;
  descent.recordBest = false;
  descent.statusOnStop = false;
  return RunInterchangeDescent(window, moves, descent, value);
}

AnnealingOptions LatinizeAnnealingOptions(const LatinizeOptions& options, const DescentResult& descent) {
  AnnealingOptions annealing = AnnealingOptionsFor(SearchKind::kPreSearch, descent, options.pairs);
  const SearchValues& values = ValuesOf(SearchKind::kPreSearch);
  // Replaces the count AnnealingOptionsFor has set, because only this call passes ratioForm on;
  // the cap of 100000 still holds.
  annealing.trials = AnnealingTrialCount(values.P, options.pairs, values.trialCap, options.ratioForm);
  annealing.record = RecordRule::kNone;
  annealing.idleAfterOptimum = false;
  annealing.drawInSystematic = options.drawInSystematic;
  return annealing;
}

void LatinizeAnnealing(LatinizeWindow& window, LatinizeMoves& moves,
                       const LatinizeOptions& options, const DescentResult& descent) {
  RunInterchangeAnnealing(window, moves, LatinizeAnnealingOptions(options, descent), descent.value);
}

bool LatinizeGroups(SearchWindow& window, LatinizeSubject& subject, const LatinizeOptions& options) {
  LatinizeMoves moves(subject);
  LatinizeWindow latinize(window, moves);
  // Only an applied interchange raises the bounds flag, so a start already at its bounds still
  // enters the descent.
  const DescentResult descended = LatinizeDescent(latinize, moves, options, subject.GroupValue());
  if (latinize.Running()) LatinizeAnnealing(latinize, moves, options, descended);
  return moves.ReachedBounds();
}

}  // namespace orv
