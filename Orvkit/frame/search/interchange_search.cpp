/*
 * Runs the systematic descent and supplies the schedule arithmetic of the annealing. The descent
 * settles each valid proposal with Accept or Reject and returns the largest and smallest gains,
 * from which a caller can set T0 and dmin. AnnealingCoolingFactor turns those into c, which must
 * be in the schedule before Restart fills the level temperatures. AdvanceLevel saves what
 * RetreatLevel later resumes; the positional functions run the same two steps on a temporary
 * record.
 */
#include "frame/search/interchange_search.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime_random.h"

namespace orv {

namespace {
constexpr int kColdestLevel = kAnnealingLevels - 1;
}  // namespace

// Solves T0 / c^(n-1) = dmin / -ln(p) for c. With n = 7, T0 = 10, dmin = 1e-4 and p = 1e-7, c is
// about 10.8 and the coldest temperature about 6.2e-6. It needs n > 1, p between 0 and 1, and
// positive T0 and dmin.
void AnnealingCoolingFactor(int n, double T0, double dmin, double p, double* c) {
  *c = std::exp(std::log(-std::log(p) * T0 / dmin) / (n - 1));
}

double AnnealingCoolingFactor(int n, double T0, double dmin, double p) {
  double c = 0.0;
  AnnealingCoolingFactor(n, T0, dmin, p, &c);
  return c;
}

namespace {

// The schedule fields the positional level steps take, gathered into a
// record and written back.
AnnealingSchedule GatherSchedule(double c, double f, double alpha, double T, double Tlevel,
                                 const double best[kAnnealingLevels],
                                 const double savedT[kAnnealingLevels],
                                 const double levelT[kAnnealingLevels],
                                 const int savedChain[kAnnealingLevels], int level, int chain) {
  // emptyRecord is not among the arguments, so a retreat through this record clears the colder
  // levels to the default kNoLevelRecord.
  AnnealingSchedule s;
  s.c = c;
  s.f = f;
  s.alpha = alpha;
  s.T = T;
  s.Tlevel = Tlevel;
  std::copy_n(best, kAnnealingLevels, s.best);
  std::copy_n(savedT, kAnnealingLevels, s.savedT);
  std::copy_n(levelT, kAnnealingLevels, s.levelT);
  std::copy_n(savedChain, kAnnealingLevels, s.savedChain);
  s.level = level;
  s.chain = chain;
  return s;
}

void ScatterSchedule(const AnnealingSchedule& s, double* alpha, double* T, double* Tlevel,
                     double best[kAnnealingLevels], double savedT[kAnnealingLevels],
                     int savedChain[kAnnealingLevels], int* level, int* chain) {
  *alpha = s.alpha;
  *T = s.T;
  *Tlevel = s.Tlevel;
  std::copy_n(s.best, kAnnealingLevels, best);
  std::copy_n(s.savedT, kAnnealingLevels, savedT);
  std::copy_n(s.savedChain, kAnnealingLevels, savedChain);
  *level = s.level;
  *chain = s.chain;
}

}  // namespace

bool AnnealingSchedule::AdvanceLevel(double value, SearchWindow* window) {
  // The level's chain and T are saved before the lines below overwrite them; RetreatLevel reads
  // them back.
  best[level] = value;
  savedChain[level] = chain;
  savedT[level] = T;
  // RunAnnealingOver adds 1 before it sets a chain's temperature, so the first chain on the new
  // level runs with chain = 2.
  chain = 1;
  T = T / c;
  alpha = alpha * f;
  level = level + 1;
  if (level >= kAnnealingLevels) {
    if (window) window->AnnealingLevelExceeded();
    level = kColdestLevel;  // only reached when the report returns
    return false;
  }
  Tlevel = levelT[level];
  return true;
}

// Needs level >= 1; at level 0 RunAnnealingOver calls Restart instead. The index drops first, so
// the saved values read are those of the hotter level.
void AnnealingSchedule::RetreatLevel() {
  level = level - 1;
  alpha = alpha / f;
  T = savedT[level];
  chain = savedChain[level] + 1;
  Tlevel = levelT[level];
  // The level returned to keeps its own record, so RunAnnealingOver leaves it again only for a
  // lower objective.
  for (int k = level + 1; k < kAnnealingLevels; ++k) best[k] = emptyRecord;
}

void AdvanceAnnealingLevel(SearchWindow* window, int L, int* t, double c,
                           double f, double value, double* alpha, double* T,
                           double* Tlevel, double best[kAnnealingLevels],
                           double savedT[kAnnealingLevels],
                           double levelT[kAnnealingLevels],
                           int savedChain[kAnnealingLevels], int* level,
                           int* chain) {
  AnnealingSchedule s = GatherSchedule(c, f, *alpha, *T, *Tlevel, best, savedT, levelT,
                                       savedChain, *level, *chain);
  // When there is no colder level, t is left alone and the caller's chain is not cut short.
  if (s.AdvanceLevel(value, window)) *t = L;
  ScatterSchedule(s, alpha, T, Tlevel, best, savedT, savedChain, level, chain);
}

void RetreatAnnealingLevel(double f, double best[kAnnealingLevels],
                           double savedT[kAnnealingLevels],
                           double levelT[kAnnealingLevels], double* T,
                           double* alpha, double* Tlevel,
                           int savedChain[kAnnealingLevels], int* level,
                           int* chain) {
  AnnealingSchedule s = GatherSchedule(1.0, f, *alpha, *T, *Tlevel, best, savedT, levelT,
                                       savedChain, *level, *chain);
  s.RetreatLevel();
  ScatterSchedule(s, alpha, T, Tlevel, best, savedT, savedChain, level, chain);
}

void ResetSearchCounters(int* systematic, int* c1, int* c2, int* c3, int* c4,
                         int* L, int L6) {
  *systematic = 1;
  *c1 = *c2 = *c3 = *c4 = 0;
  *L = L6;
}

void ResetSearchCounters(int* systematic, int* c1, int* c2, int* c3, int* c4,
                         int* c5, int* c6, int* L, int L6) {
  ResetSearchCounters(systematic, c1, c2, c3, c4, L, L6);
  *c5 = *c6 = 0;
}

// With P = 0.8 and N = 100, ln(0.2) / ln(0.99) is about 160.1, giving 160.
int AnnealingTrialCount(double P, int64_t N, int cap, bool ratioForm) {
  const double n = static_cast<double>(N);
  const double q = ratioForm ? (n - 1.0) / n : 1.0 - 1.0 / n;
  const double L = std::log(1.0 - P) / std::log(q);
  // Written as a negation so that NaN also ends here.
  if (!(L >= 1.0)) return 1;
  // Compared as double before the cast, because converting a value beyond the range of int is
  // undefined; P = 1 with N > 1 can give +infinity and so the cap.
  if (L >= cap) return std::max(cap, 1);
  return static_cast<int>(L);
}

// savedT and savedChain stay as they are: AdvanceLevel rewrites a level's entry before
// RetreatLevel reads it. chain starts at 0, so the first chain runs as number 1.
void AnnealingSchedule::Restart(double Tstart) {
  for (int k = 0; k < kAnnealingLevels; ++k) levelT[k] = Tstart / std::pow(c, k);
  for (double& record : best) record = emptyRecord;
  Tlevel = levelT[0];
  T = levelT[0];
  level = 0;
  chain = 0;
}

DescentResult RunInterchangeDescent(SearchWindow& window, InterchangeMoves& moves,
                                    const DescentOptions& options, double value) {
  DescentResult result;
  result.value = value;
  double largest = 0.0;
  double smallest = kNoLevelRecord;
  for (int64_t step = 0; step < options.steps; ++step) {
    if (!window.Running()) break;
    double next = 0.0;
    const Proposal proposal = moves.Propose(true, &next);
    if (proposal == Proposal::kExhausted) break;
    if (proposal == Proposal::kValid) {
      const double gain = result.value - next;
      if (options.gainsOfEveryMove) {
        const double size = std::fabs(gain);
        if (size > largest && size < kNoLevelRecord) largest = size;
        if (size > 1e-7 && size < smallest) smallest = size;
      }
      // Accept is called only once the gain suffices; a move it declines goes to Reject like one
      // with too little gain.
      if (gain > options.minimumGain && moves.Accept(next)) {
        if (!options.gainsOfEveryMove) {
          largest = std::max(largest, gain);
          if (gain < smallest && gain > options.smallestGainFloor) smallest = gain;
        }
        result.value = next;
        ++result.accepted;
        if (options.recordBest) moves.RecordBest(next);
        if (options.restarted) step = options.restartStep;
      } else {
        moves.Reject();
      }
    }
    // Reached after refused proposals too, so a stop raised here is seen before the next proposal.
    window.TestTimeLimit();
    window.PumpMessages();
  }

  const bool stopped = !window.Running();
  // A descent that ended at the optimum keeps its "Optimum".
  if (stopped && options.statusOnStop && !window.OptimumFound()) window.SetStatus("Stopped");
  if (!stopped || options.fallbacksWhenStopped) {
    switch (options.fallbackRule) {
      case FallbackRule::kEachWhenUnset:
        if (smallest == kNoLevelRecord) smallest = options.fallbackSmallest;
        if (largest == 0.0) largest = options.fallbackLargest;
        break;
      case FallbackRule::kBothWhenSmallestUnset:
        if (smallest == kNoLevelRecord) {
          smallest = options.fallbackSmallest;
          largest = options.fallbackLargest;
        }
        break;
      case FallbackRule::kRaiseSmallest:
        if (smallest < options.fallbackSmallest) smallest = options.fallbackSmallest;
        // largest is measured against fallbackSmallest, not fallbackLargest: with the default
        // fallbacks 0.5 stays, while 0 becomes 10.
        if (largest < options.fallbackSmallest) largest = options.fallbackLargest;
        break;
    }
  }
  result.largest = largest;
  result.smallest = smallest;
  return result;
}

double RunInterchangeAnnealing(SearchWindow& window, InterchangeMoves& moves,
                               const AnnealingOptions& options, double value) {
  return RunAnnealingOver(window, moves, options, value);
}

}  // namespace orv
