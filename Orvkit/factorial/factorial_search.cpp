/*
 * Runs the interchange search for factorial designs: a descent, then annealing, over moves
 * supplied by a class object. For a class with an inverse, a proposal is scored on a candidate
 * inverse kept beside the current one, and acceptance copies the candidate over, so a rejected
 * proposal leaves the current inverse as it was. Efficiency factors take the same path, from
 * proposed_ to current_, and recording reads current_. The start design must therefore be scored
 * before the search begins.
 */
#include "factorial/factorial_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame/numeric/matrix_services.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "frame/window/run_dialog.h"
#include "frame/search/search_values.h"

namespace orv {

bool FactorialClassMoves::ScoreMove(FactorialMoves& loop, double* s, double* eff) {
  if (!EvaluateInterchange(loop.Inverse(), loop.Candidate())) return false;
  *s = loop.Effects().Score(loop.Candidate(), loop.Replication(), eff) + GroupTerms();
  return true;
}

// Adds no group terms: GroupTerms belongs to a proposed move, so the start's criteria come in
// through the groupTerms argument of FactorialMoves::ScoreCurrent.
double FactorialClassMoves::ScoreCurrent(FactorialMoves& loop, double* eff) {
  return loop.Effects().Score(loop.Inverse(), loop.Replication(), eff);
}

bool CandidateInverse::Evaluate(int v, double** M, const double a[2], double** U, int count,
                                const std::vector<int>& support, double** Mc) {
  if (count == 0) return false;
  int formed[2];
  int n = 0;
  // Drops a component whose coefficient is at most 1e-7 in size and packs the rest to the front.
  // With a = {0, 0.5}, formed[0] is 1 and n is 1, so the rank-one update runs on column 1 of U
  // with coefficient -0.5.
  for (int c = 0; c < 2; ++c) {
    if (std::fabs(a[c]) > 1e-7) formed[n++] = c;
  }
  for (int i = 0; i < n; ++i) {
    w_[i].clear();
    for (int t : support) w_[i].push_back({t, U[t][formed[i]]});
  }
  // Only the capacitance test and the update are used here, not the trace.
  double unused = 0.0;
  const int refused =
      n == 2 ? EvaluateRankTwoUpdate(v, M, 0.0, w_[0], w_[1], -a[0], -a[1], 1.0, &update_, &unused)
             : EvaluateRankOneUpdate(v, M, 0.0, w_[0], -a[formed[0]], 1.0, &update_, &unused);
  if (refused) return false;
  // Reached only past the refusal test, so a refused move leaves Mc unwritten; M itself is only
  // read.
  CopySquareMatrix(v, M, Mc);
  CommitSpatialSwap(v, update_, Mc);
  return true;
}

void FactorialRecorder::Record(double s, const double* eff, const std::function<void()>& store) {
  // Taken from the factors, not from s, because s may also carry group terms.
  const double eps = effects_.WeightedEfficiency(eff);
  dialog_.ShowUpperBound(FactorialEffects::kBound);
  // The results describe the stored design only: a Stop taken in the pumps
  // of the bound or the progress line keeps both out.
  RecordBestDesign(window_, eps, FactorialEffects::kBound, store, [&] { effects_.WriteResults(eff); });
  recorded_.push_back(s);
}

FactorialMoves::FactorialMoves(FactorialEffects& effects, int r, double** M,
                               FactorialClassMoves& ops, FactorialRecorder& recorder)
    : effects_(effects),
      r_(r),
      M_(M),
      ops_(ops),
      recorder_(recorder),
      candidate_(M ? effects.Shape().v : 0, M ? effects.Shape().v : 0),
      proposed_(effects.Count()),
      current_(effects.Count()) {}

double FactorialMoves::ScoreCurrent(double groupTerms) {
  currentScore_ = ops_.ScoreCurrent(*this, current_.data()) + groupTerms;
  return currentScore_;
}

void FactorialMoves::RecordCurrent() {
  if (!ops_.OffersRecord()) return;
  recorder_.Record(currentScore_, current_.data(), [this] { ops_.StoreDesign(); });
}

double FactorialMoves::LastRecorded() const {
  const std::vector<double>& recorded = recorder_.Recorded();
  return recorded.empty() ? kNoLevelRecord : recorded.back();
}

Proposal FactorialMoves::Propose(bool systematic, double* value) {
  ops_.InterchangeTreatments(systematic);
  return ops_.ScoreMove(*this, value, proposed_.data()) ? Proposal::kValid : Proposal::kInvalid;
}

bool FactorialMoves::Accept(double value) {
  // A null M means the class keeps no inverse, and the candidate table was then built with no rows
  // to copy.
  if (M_) CopySquareMatrix(effects_.Shape().v, candidate_.rows(), M_);
  ops_.ApplyInterchange();
  // RecordBest hands current_ to the recorder, so the accepted factors must be here before it is
  // called.
  current_.swap(proposed_);
  currentScore_ = value;
  return true;
}

bool FactorialMoves::RecordBest(double value) {
  if (!ops_.OffersRecord()) return false;
  recorder_.Record(value, current_.data(), [this] { ops_.StoreDesign(); });
  return true;
}

DescentOptions FactorialDescentOptions(const FactorialSearchOptions& options) {
  return DescentOptionsFor(options.kind, options.moves);
}

AnnealingOptions FactorialAnnealingOptions(const FactorialSearchOptions& options,
                                           const DescentResult& descent, double lastRecorded) {
  AnnealingOptions a = AnnealingOptionsFor(options.kind, descent, options.moves);
  if (options.ratioTrialCount) {
    const SearchValues& values = ValuesOf(options.kind);
    a.trials = AnnealingTrialCount(values.P, options.moves, values.trialCap, true);
  }
  a.startReference = lastRecorded;
  // Copies T0, so it has to follow the AnnealingOptionsFor call above.
  a.Tstart = a.T0;
  a.p = options.p;
  a.levelEndCap = options.levelEndCap;
  // The acceptance number is drawn during the systematic walk too.
  a.drawInSystematic = true;
  return a;
}

void RunFactorialSearch(SearchWindow& window, FactorialMoves& moves,
                        const FactorialSearchOptions& options, double s0) {
  moves.RecordCurrent();
  // A start already at the bound, such as complete blocks, ends here with no move tried.
  if (window.OptimumFound()) return;
  moves.StartDescentWalk();
  const DescentResult descent =
      RunInterchangeDescent(window, moves, FactorialDescentOptions(options), s0);
  // A Stop during the descent skips the annealing as well; the last stored design stands.
  if (!window.Running() || window.OptimumFound()) return;
  RunInterchangeAnnealing(window, moves,
                          FactorialAnnealingOptions(options, descent, moves.LastRecorded()),
                          descent.value);
}

}  // namespace orv
