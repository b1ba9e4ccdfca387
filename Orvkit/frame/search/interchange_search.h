#pragma once
// The interchange search shared by every design search: a descent that walks
// the moves systematically and keeps every improvement, then a seven-level
// simulated annealing that runs until the window stops.
//
// A search supplies its moves through `InterchangeMoves` (propose/evaluate,
// apply, undo, record-best, coldest-level counter reset) and runs inside a
// window seen through `SearchWindow` (running flag, message pump, time test,
// status text, progress line, optimum stop). Its own values and deviations
// go into `DescentOptions` and `AnnealingOptions`; nothing else differs
// between the searches.
//
// Typical use by a search stage:
//
//   DescentOptions d;  d.steps = std::min<int64_t>(N, 10000);
//   DescentResult dr = RunInterchangeDescent(window, moves, d, value);
//   if (window.Running() && !window.OptimumFound()) {
//     AnnealingOptions a;
//     a.T0 = 10 * dr.largest;  a.dmin = dr.smallest;  a.p = 1e-7;
//     a.trials = AnnealingTrialCount(0.8, N);  a.coldestTrials = N;
//     RunInterchangeAnnealing(window, moves, a, dr.value);
//   }
//
// Random draws come only from orv::Rand (through the moves and the
// Metropolis test), so the same seed gives the same search.
//
// A stage's moves are checked once, by the shared conformance test in
// frame/search/interchange_moves_conformance.h (systematic walk, Reject, evaluated
// values against a recount, same seed same draws): its search test adds a
// small subject and one INSTANTIATE_TYPED_TEST_SUITE_P line, and writes no
// copy of those checks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/runtime_random.h"
#include "frame/search/search_tolerance.h"

namespace orv {

constexpr int kAnnealingLevels = 7;
// Level record meaning "none yet".
constexpr double kNoLevelRecord = 999999.0;

// ---------------------------------------------------------------------------
// The window as the search sees it.
class SearchWindow {
 public:
  virtual ~SearchWindow() = default;
  // 1 while the search may go on (m_bRunning).
  virtual bool Running() const = 0;
  // 1 once a design reached its bound (m_bOptimumFound).
  virtual bool OptimumFound() const = 0;
  virtual void PumpMessages() = 0;
  // The time test: stops the search once the stage's time limit has passed
  // in a non-interactive run.
  virtual void TestTimeLimit() = 0;
  // Status item text ("Stopped", "Optimum").
  virtual void SetStatus(const char* text) = 0;
  // Progress line of a newly recorded design.
  virtual void ShowProgressLine(double value, double bound) = 0;
  // A design was stored in the shared output design (m_bDesignFound := 1).
  virtual void MarkDesignFound() = 0;
  // m_bOptimumFound := 1, then the window's optimum stop.
  virtual void StopAtOptimum() = 0;
  // The schedule went beyond its coldest level: report and end the process.
  virtual void AnnealingLevelExceeded() = 0;
};

// The shared record-best step, after the search has computed the efficiency
// factor: progress line; while running, store the design (storeDesign),
// write what the results hold about it (writeResults: its efficiency
// factors, stratum criteria, concurrence table, factorial figures) and mark
// it found; for a stored design at a positive bound (within 1e-7), status
// "Optimum" and the optimum stop. A stop taken in the progress line's pump
// keeps the design out, and its figures with it: the results always describe
// the stored design. A design not stored is never the optimum. A search
// whose bound does not cover its whole objective (nested groups) passes
// optimumReportable = false and never stops there. Returns true when it
// stopped at the optimum.
template <typename StoreDesign, typename WriteResults>
bool RecordBestDesign(SearchWindow& window, double efficiency, double bound,
                      StoreDesign&& storeDesign, WriteResults&& writeResults,
                      bool optimumReportable = true) {
  window.ShowProgressLine(efficiency, bound);
  if (!window.Running()) return false;
  storeDesign();
  writeResults();
  window.MarkDesignFound();
  // A bound of 0 belongs to sizes without a connected design: nothing reaches it.
  if (optimumReportable && bound > kSearchTolerance && bound - efficiency < kSearchTolerance) {
    window.SetStatus("Optimum");
    window.StopAtOptimum();
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Annealing schedule services.

// *c := exp(ln(-ln(p) T0 / dmin) / (n - 1)): with level temperatures T0 / c^k
// the coldest of n levels accepts a worsening by dmin with probability p.
void AnnealingCoolingFactor(int n, double T0, double dmin, double p, double* c);
double AnnealingCoolingFactor(int n, double T0, double dmin, double p);

// The level steps of AnnealingSchedule (AdvanceLevel, RetreatLevel) on its
// fields passed one by one; t := L ends the chain after an advance.
void AdvanceAnnealingLevel(SearchWindow* window, int L, int* t, double c,
                           double f, double value, double* alpha, double* T,
                           double* Tlevel, double best[kAnnealingLevels],
                           double savedT[kAnnealingLevels],
                           double levelT[kAnnealingLevels],
                           int savedChain[kAnnealingLevels], int* level,
                           int* chain);
void RetreatAnnealingLevel(double f, double best[kAnnealingLevels],
                           double savedT[kAnnealingLevels],
                           double levelT[kAnnealingLevels], double* T,
                           double* alpha, double* Tlevel,
                           int savedChain[kAnnealingLevels], int* level,
                           int* chain);

// The coldest-level reset: systematic := 1, the move counters := 0, L := L6.
void ResetSearchCounters(int* systematic, int* c1, int* c2, int* c3, int* c4,
                         int* L, int L6);
void ResetSearchCounters(int* systematic, int* c1, int* c2, int* c3, int* c4,
                         int* c5, int* c6, int* L, int L6);

// Trials per chain: L := ln(1 - P) / ln(1 - 1/N) truncated, the number of
// random trials after which every one of N moves has been proposed with
// probability P. ratioForm takes ln((N - 1) / N) instead, as some searches
// do. L is kept between 1 and cap (a NaN or infinite quotient, N <= 1, gives
// 1).
int AnnealingTrialCount(double P, int64_t N, int cap = 1 << 30,
                        bool ratioForm = false);

// The Metropolis test on a minimised objective: diff < 0 is accepted without
// a draw; otherwise one uniform number Rand() / 32767.0 is drawn (during the
// systematic walk only when drawInSystematic) and the move is accepted when
// not systematic and exp(-diff / T) exceeds it.
inline bool MetropolisAccept(double diff, double T, bool systematic, bool drawInSystematic) {
  if (diff < 0.0) return true;
  if (systematic && !drawInSystematic) return false;
  const int draw = Rand();
  if (systematic) return false;
  // A non-zero uniform number is at least 1/32767 > exp(-11): a worsening
  // beyond 20 T never passes, and most trials are decided here without a
  // division or exp.
  if (draw > 0 && diff > 20.0 * T) return false;
  return std::exp(-diff / T) > draw / 32767.0;
}

// The state of one annealing run.
struct AnnealingSchedule {
  double c = 1.0;       // cooling factor between levels
  double alpha = 0.3;   // chain-cooling coefficient
  double f = 1.0;       // factor applied to alpha at each level change
  double T = 0.0;       // chain temperature
  double Tlevel = 0.0;  // temperature of the current level
  double levelT[kAnnealingLevels] = {};
  double best[kAnnealingLevels] = {};
  double savedT[kAnnealingLevels] = {};
  int savedChain[kAnnealingLevels] = {};
  int level = 0;
  int chain = 0;
  // The level record meaning "none yet" (see AnnealingOptions).
  double emptyRecord = kNoLevelRecord;

  // levelT[k] := Tstart / c^k, no level records (emptyRecord),
  // T := Tlevel := levelT[0], level 0, chain 0.
  void Restart(double Tstart);
  // T := Tlevel / (chain alpha + 1).
  double ChainTemperature() const { return Tlevel / (chain * alpha + 1.0); }
  // Leaves the current level for the next colder one: records value, chain
  // and T of the level, chain := 1, T /= c, alpha *= f, level + 1, Tlevel :=
  // levelT[level]; the caller then ends the chain. A level beyond the
  // coldest is reported through the window (which ends the process): level
  // stays the coldest, Tlevel is kept, and false is returned.
  bool AdvanceLevel(double value, SearchWindow* window);
  // Goes back to the next hotter level: level - 1, alpha /= f, T and the
  // chain (saved chain + 1) as saved there, Tlevel := levelT[level], and the
  // records of the colder levels are forgotten.
  void RetreatLevel();
};

// ---------------------------------------------------------------------------
// The moves of a search.
enum class Proposal {
  kValid,      // *value holds the objective after the move
  kInvalid,    // the move is refused and skipped (still counts as a trial)
  kExhausted,  // the descent's own enumeration is finished: end the descent
};

class InterchangeMoves {
 public:
  virtual ~InterchangeMoves() = default;
  // Proposes the next move, systematic (the next of the search's fixed
  // enumeration, driven by its counters) or random (drawn with Rand()), and
  // evaluates it: the objective after the move, extra terms included.
  virtual Proposal Propose(bool systematic, double* value) = 0;
  // Applies the proposed move and updates the count tables. Returning false
  // declines it (the move is then treated as not accepted).
  virtual bool Accept(double value) = 0;
  // A proposed move is not accepted: undo whatever Propose carried out.
  virtual void Reject() {}
  // The record-best step for a design whose objective is value. Returns true
  // when the value was handed on (the annealing's best reference then moves
  // to it); a search whose own condition fails returns false.
  virtual bool RecordBest(double value) {
    (void)value;
    return true;
  }
  // The coldest-level reset of the move counters (systematic walk start).
  virtual void ResetCounters() = 0;
  // Whether the next chain becomes the systematic walk; the schedule state
  // is that before the chain's temperature is set.
  virtual bool BeginsSystematicWalk(const AnnealingSchedule& schedule) {
    return schedule.level == kAnnealingLevels - 1;
  }
  // Called after every chain of the annealing (a search that asks the user
  // whether to go on does it here).
  virtual void AfterChain() {}
};

// ---------------------------------------------------------------------------
// The descent.
enum class FallbackRule {
  // smallest still unset -> fallbackSmallest; largest still 0 -> fallbackLargest.
  kEachWhenUnset,
  // smallest still unset -> both fallbacks.
  kBothWhenSmallestUnset,
  // smallest below fallbackSmallest is raised to it; largest below
  // fallbackSmallest becomes fallbackLargest.
  kRaiseSmallest,
};

struct DescentOptions {
  // Step count S (a search value, most cap it at 10000).
  int64_t steps = 0;
  // Restarted descents: an accepted move sets the step count to restartStep
  // before it is advanced, so with 0 the step in progress counts as the first
  // of the next run (the descent ends after S - 1 steps without a gain) and
  // with -1 it ends after S steps without a gain.
  bool restarted = false;
  int64_t restartStep = 0;
  // A move is kept when its gain exceeds this.
  double minimumGain = kSearchTolerance;
  // The smallest gain only takes gains above this floor.
  double smallestGainFloor = -std::numeric_limits<double>::infinity();
  // The largest and smallest gains take |gain| of every evaluated move,
  // worsening ones too (largest below 999999, smallest above 1e-7), not
  // only the gains of kept moves.
  bool gainsOfEveryMove = false;
  // Fallback gains (see FallbackRule).
  FallbackRule fallbackRule = FallbackRule::kEachWhenUnset;
  double fallbackSmallest = 0.0001;
  double fallbackLargest = 10.0;
  // Apply the fallbacks also when the window stopped during the descent.
  bool fallbacksWhenStopped = true;
  // Run the record-best step after every accepted move.
  bool recordBest = true;
  // Write "Stopped" when the window stopped during the descent (not at the
  // optimum).
  bool statusOnStop = true;
};

struct DescentResult {
  double value = 0.0;     // the objective after the descent
  double largest = 0.0;   // largest gain (or its fallback)
  double smallest = 0.0;  // smallest gain (or its fallback)
  int64_t accepted = 0;   // moves kept
};

DescentResult RunInterchangeDescent(SearchWindow& window, InterchangeMoves& moves,
                                    const DescentOptions& options, double value);

// ---------------------------------------------------------------------------
// The annealing.
enum class RecordRule {
  kBelowBest,        // new < best - 1e-7
  kTieWithBest,      // new < best + 1e-7 (a tie qualifies)
  kEveryAcceptance,  // every accepted move is offered; the search decides
  kNone,             // pre-searches: no record-best step
};

struct AnnealingOptions {
  double T0 = 10.0;    // start temperature of the cooling-factor rule
  double dmin = 1e-4;  // the worsening accepted with probability p ...
  double p = 1e-7;     // ... at the coldest level
  // Temperature of level 0 when it differs from T0 (NaN: T0).
  double Tstart = std::numeric_limits<double>::quiet_NaN();
  int trials = 1;         // L, trials per chain
  int coldestTrials = 1;  // L6, the systematic walk's L
  // A chain runs L + 1 trials (t = 0..L); false: L trials.
  bool extraTrial = true;
  // A level may end once a chain reached trial min(L - 1, levelEndCap).
  int levelEndCap = 500;
  RecordRule record = RecordRule::kBelowBest;
  // The best reference moves to every recorded value; false keeps the value
  // the annealing started from.
  bool referenceFollowsRecord = true;
  // The reference the annealing starts with (NaN: the value it starts from).
  // A search that records only some designs starts from its last record.
  double startReference = std::numeric_limits<double>::quiet_NaN();
  // Draw the uniform number also during the systematic walk.
  bool drawInSystematic = false;
  // After the optimum, pump messages until the window has stopped.
  bool idleAfterOptimum = true;
  // The level records when a level is entered afresh: a level is left for the
  // next colder one only by an objective below its record. 999999.0 lets any
  // objective through; a search that minimises the negative of a maximised
  // criterion Z starts from 0.0, so only designs with Z > 0 leave a level.
  double emptyLevelRecord = kNoLevelRecord;
  // A chain that accepted a move continues the cycle at its level; only a
  // chain without one ends the cycle (the level is retreated or restarted).
  // true: every accepted move counts. false: only a move that changes the
  // objective by more than 1e-7; a neutral move (an equal design, or rounding
  // noise of an incremental evaluation) is still taken but does not keep the
  // chain going, so a plateau of equal designs cannot hold a level for ever
  // while its chain temperature falls towards zero.
  bool neutralMovesContinueChain = true;
  // The time test and the message pump run once every pollInterval trials
  // (counted across chains): a Stop, a close or the time limit is seen at
  // most pollInterval - 1 trials late, and a trial no longer pays for them.
  int pollInterval = 16;
  double alpha = 0.3;
  double f = 1.0;
};

// Runs until the window stops; returns the current objective.
double RunInterchangeAnnealing(SearchWindow& window, InterchangeMoves& moves,
                               const AnnealingOptions& options, double value);
// The same over a search's own moves class (derived from InterchangeMoves):
// when that class is final, the calls of the trial loop are bound at
// compile time and a trial pays no virtual call for its proposal.
template <typename Moves>
double RunAnnealingOver(SearchWindow& window, Moves& moves, const AnnealingOptions& options,
                        double value);

namespace detail {

inline bool OffersRecord(RecordRule rule, double value, double reference) {
  switch (rule) {
    case RecordRule::kBelowBest:
      return value < reference - kSearchTolerance;
    case RecordRule::kTieWithBest:
      return value < reference + kSearchTolerance;
    case RecordRule::kEveryAcceptance:
      return true;
    case RecordRule::kNone:
      break;
  }
  return false;
}

}  // namespace detail

template <typename Moves>
double RunAnnealingOver(SearchWindow& window, Moves& moves, const AnnealingOptions& options,
                        double value) {
  AnnealingSchedule s;
  s.alpha = options.alpha;
  s.f = options.f;
  s.emptyRecord = options.emptyLevelRecord;
  s.c = AnnealingCoolingFactor(kAnnealingLevels, options.T0, options.dmin, options.p);
  s.Restart(std::isnan(options.Tstart) ? options.T0 : options.Tstart);

  double current = value;
  double reference = std::isnan(options.startReference) ? value : options.startReference;
  const int pollInterval = std::max(options.pollInterval, 1);
  int sincePoll = 0;
  while (window.Running()) {
    int L = options.trials;
    bool systematic = false;
    bool levelEnd = false;
    bool changed = true;
    while (!systematic && changed) {
      if (moves.BeginsSystematicWalk(s)) {
        systematic = true;
        moves.ResetCounters();
        L = options.coldestTrials;
      }
      s.chain += 1;
      changed = false;
      s.T = s.ChainTemperature();
      const int last = options.extraTrial ? L : L - 1;
      const int cap = std::min(L - 1, options.levelEndCap);
      for (int t = 0; t <= last && window.Running(); ++t) {
        double next = 0.0;
        if (moves.Propose(systematic, &next) == Proposal::kValid) {
          const double diff = next - current;
          if (MetropolisAccept(diff, s.T, systematic, options.drawInSystematic) &&
              moves.Accept(next)) {
            current = next;
            if (options.neutralMovesContinueChain || std::fabs(diff) > kSearchTolerance) changed = true;
            if (detail::OffersRecord(options.record, next, reference) && moves.RecordBest(next) &&
                options.referenceFollowsRecord) {
              reference = next;
            }
            if (systematic && std::fabs(diff) > kSearchTolerance) t = 0;
          } else {
            moves.Reject();
          }
          if (t >= cap) levelEnd = true;
          if (current < s.best[s.level] - kSearchTolerance && levelEnd && !systematic) {
            if (s.AdvanceLevel(current, &window)) t = L;
            levelEnd = false;
            changed = true;
          }
        }
        if (++sincePoll == pollInterval) {
          sincePoll = 0;
          window.TestTimeLimit();
          window.PumpMessages();
        }
      }
      moves.AfterChain();
    }

    if (options.idleAfterOptimum && window.OptimumFound()) {
      while (window.Running()) {
        window.PumpMessages();
        window.TestTimeLimit();
      }
    }

    if (s.level == 0) {
      s.Restart(s.levelT[0]);
    } else {
      s.RetreatLevel();
      s.T = s.ChainTemperature();
    }
  }
  return current;
}

}  // namespace orv
