#include "frame/search/interchange_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime_random.h"

namespace orv {
namespace {

// A window with a fake clock: every time test advances it by one
// millisecond, so the time limit counts trials, never wall time.
class FakeWindow : public SearchWindow {
 public:
  bool running = true;
  bool optimumFound = false;
  bool designFound = false;
  bool interactive = false;
  double timeLimitMinutes = 1.0;
  int64_t ticks = 0;            // milliseconds on the fake clock
  int64_t stopAfterPumps = -1;  // a scripted Stop press
  size_t stopAtProgressLine = 0;  // a Stop taken in the pump of this progress line (from 1)
  int64_t pumps = 0;
  int levelExceeded = 0;
  std::string status = "Running";
  std::vector<double> progress;
  std::vector<int64_t> progressTimes;

  bool Running() const override { return running; }
  bool OptimumFound() const override { return optimumFound; }
  void PumpMessages() override {
    ++pumps;
    if (pumps == stopAfterPumps) running = false;
  }
  void TestTimeLimit() override {
    ++ticks;
    const int64_t elapsed = ticks / 1000;
    if (60.0 * timeLimitMinutes < elapsed && !interactive) running = false;
  }
  void SetStatus(const char* text) override { status = text; }
  void ShowProgressLine(double value, double) override {
    progress.push_back(value);
    progressTimes.push_back(ticks);
    if (progress.size() == stopAtProgressLine) running = false;
  }
  void MarkDesignFound() override { designFound = true; }
  void StopAtOptimum() override {
    optimumFound = true;
    running = false;
  }
  void AnnealingLevelExceeded() override { ++levelExceeded; }
};

// Toy search: sort a permutation by swapping two positions; the objective is
// the number of inversions and the "efficiency" 1 / (1 + inversions).
class SortingMoves : public InterchangeMoves {
 public:
  SortingMoves(FakeWindow& window, std::vector<int> start, double bound)
      : window_(window), items_(std::move(start)), bound_(bound) {
    current_ = Inversions(items_);
  }

  static double Inversions(const std::vector<int>& a) {
    double count = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      for (size_t j = i + 1; j < a.size(); ++j) count += a[i] > a[j];
    }
    return count;
  }
  int64_t MoveCount() const {
    const int64_t n = static_cast<int64_t>(items_.size());
    return n * (n - 1) / 2;
  }

  Proposal Propose(bool systematic, double* value) override {
    const int n = static_cast<int>(items_.size());
    if (systematic) {
      if (++b_ >= n) {
        a_ = (a_ + 1) % (n - 1);
        b_ = a_ + 1;
      }
      if (b_ <= a_) b_ = a_ + 1;
    } else {
      a_ = Rand() % n;
      b_ = Rand() % n;
      if (a_ == b_) return Proposal::kInvalid;
    }
    std::vector<int> trial = items_;
    std::swap(trial[a_], trial[b_]);
    *value = Inversions(trial);
    systematic_ = systematic;
    trajectory.push_back(*value);
    lastProposalTicks = window_.ticks;
    if (systematic) ++systematicProposals;
    return Proposal::kValid;
  }
  bool Accept(double value) override {
    if (systematic_ && value >= current_) ++uphillSystematicAccepts;
    std::swap(items_[a_], items_[b_]);
    current_ = value;
    return true;
  }
  bool RecordBest(double value) override {
    recorded.push_back(value);
    RecordBestDesign(window_, 1.0 / (1.0 + value), bound_, [this] { stored = items_; },
                     [this, value] { storedValue = value; });
    return true;
  }
  void ResetCounters() override {
    ++resets;
    a_ = 0;
    b_ = 0;
  }
  void AfterChain() override { ++chains; }

  std::vector<int> stored;
  double storedValue = -1.0;  // the stored design's figure, as the results hold it
  std::vector<double> recorded;
  std::vector<double> trajectory;
  int resets = 0;
  int chains = 0;
  int64_t systematicProposals = 0;
  int64_t lastProposalTicks = 0;
  int uphillSystematicAccepts = 0;

 private:
  FakeWindow& window_;
  std::vector<int> items_;
  double bound_;
  double current_ = 0.0;
  bool systematic_ = false;
  int a_ = 0, b_ = 0;
};

std::vector<int> Scrambled(int n, uint32_t seed) {
  std::vector<int> a(n);
  for (int i = 0; i < n; ++i) a[i] = i;
  Srand(seed);
  for (int i = n - 1; i > 0; --i) std::swap(a[i], a[Rand() % (i + 1)]);
  return a;
}

AnnealingOptions ToyAnnealing(int64_t N) {
  AnnealingOptions options;
  options.T0 = 10.0;
  options.dmin = 1.0;
  options.p = 1e-7;
  options.trials = AnnealingTrialCount(0.8, N);
  options.coldestTrials = static_cast<int>(N);
  return options;
}

// Anneals a scrambled order of n items (orderSeed) from the run seed.
std::unique_ptr<SortingMoves> AnnealScrambled(FakeWindow& window, int n,
                                              uint32_t orderSeed, uint32_t runSeed,
                                              double bound, double T0 = 10.0) {
  const std::vector<int> start = Scrambled(n, orderSeed);
  auto moves = std::make_unique<SortingMoves>(window, start, bound);
  AnnealingOptions options = ToyAnnealing(moves->MoveCount());
  options.T0 = T0;
  Srand(runSeed);
  RunInterchangeAnnealing(window, *moves, options, SortingMoves::Inversions(start));
  return moves;
}

TEST(AnnealingSchedule, CoolingFactorAndLevelTemperatures) {
  const double c = AnnealingCoolingFactor(7, 10.0, 1e-4, 1e-7);
  EXPECT_NEAR(c, 10.8281008, 5e-8);
  AnnealingSchedule s;
  s.c = c;
  s.Restart(10.0);
  const double expected[7] = {10,          0.923523,     0.0852895, 0.00787668,
                              0.000727429, 6.71798e-05, 6.20421e-06};
  for (int k = 0; k < 7; ++k) EXPECT_NEAR(s.levelT[k] / expected[k], 1.0, 1e-5) << k;
  for (int k = 0; k + 1 < 7; ++k) EXPECT_NEAR(s.levelT[k] / s.levelT[k + 1], c, 1e-12);
  // Each level temperature is T0 / c^k itself, not a chain of divisions.
  for (int k = 0; k < 7; ++k) EXPECT_EQ(s.levelT[k], 10.0 / std::pow(c, k)) << k;
  EXPECT_NEAR(s.levelT[6] * -std::log(1e-7), 1e-4, 1e-16);
  EXPECT_EQ(s.best[3], kNoLevelRecord);
  EXPECT_EQ(s.Tlevel, 10.0);
}

TEST(AnnealingSchedule, TrialCount) {
  // L = log(1 - P) / log(1 - 1/N) truncated, never rounded: at N = 100,
  // log 0.2 / log 0.99 = 160.14, log 0.3 / log 0.99 = 119.79 and
  // log 0.1 / log 0.99 = 229.11.
  EXPECT_EQ(AnnealingTrialCount(0.8, 100), 160);
  EXPECT_EQ(AnnealingTrialCount(0.7, 100), 119);
  EXPECT_EQ(AnnealingTrialCount(0.9, 100), 229);
  for (int64_t N : {2, 3, 10, 77, 1000, 123456}) {
    for (double P : {0.7, 0.8, 0.9}) {
      const int L = AnnealingTrialCount(P, N);
      const double miss = 1.0 - 1.0 / N;
      EXPECT_GE(std::pow(miss, L), 1.0 - P - 1e-12) << N;
      EXPECT_LT(std::pow(miss, L + 1), 1.0 - P) << N;
    }
  }
  // Degenerate move counts and caps never leave 1 .. cap.
  EXPECT_EQ(AnnealingTrialCount(0.8, 1), 1);
  EXPECT_EQ(AnnealingTrialCount(0.8, 0), 1);
  EXPECT_EQ(AnnealingTrialCount(0.8, 4000000000LL, 100000), 100000);
  EXPECT_EQ(AnnealingTrialCount(0.8, 100, 1 << 30, true), 160);
}

TEST(AnnealingSchedule, AdvanceAndRetreat) {
  double best[7], savedT[7], levelT[7];
  int savedChain[7] = {};
  for (int k = 0; k < 7; ++k) {
    best[k] = kNoLevelRecord;
    savedT[k] = 0.0;
    levelT[k] = 100.0 / std::pow(2.0, k);
  }
  int level = 2, chain = 5, t = 3;
  double alpha = 0.3, T = 7.0, Tlevel = levelT[2];
  FakeWindow window;
  AdvanceAnnealingLevel(&window, 40, &t, 2.0, 1.0, 12.5, &alpha, &T, &Tlevel,
                        best, savedT, levelT, savedChain, &level, &chain);
  EXPECT_EQ(best[2], 12.5);
  EXPECT_EQ(savedChain[2], 5);
  EXPECT_EQ(savedT[2], 7.0);
  EXPECT_EQ(chain, 1);
  EXPECT_EQ(T, 3.5);
  EXPECT_EQ(level, 3);
  EXPECT_EQ(Tlevel, levelT[3]);
  EXPECT_EQ(t, 40);
  EXPECT_EQ(alpha, 0.3);

  best[3] = 11.0;
  best[5] = 9.0;
  RetreatAnnealingLevel(1.0, best, savedT, levelT, &T, &alpha, &Tlevel,
                        savedChain, &level, &chain);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(T, 7.0);
  EXPECT_EQ(chain, 6);
  EXPECT_EQ(Tlevel, levelT[2]);
  EXPECT_EQ(best[2], 12.5);  // the level returned to keeps its record
  for (int k = 3; k < 7; ++k) EXPECT_EQ(best[k], kNoLevelRecord);

  // Beyond the coldest level the window reports it.
  level = 6;
  AdvanceAnnealingLevel(&window, 40, &t, 2.0, 1.0, 1.0, &alpha, &T, &Tlevel,
                        best, savedT, levelT, savedChain, &level, &chain);
  EXPECT_EQ(window.levelExceeded, 1);
  EXPECT_EQ(level, 6);

  int systematic = 0, a = 4, b = 5, c = 6, d = 7, e = 8, g = 9, L = 3;
  ResetSearchCounters(&systematic, &a, &b, &c, &d, &L, 99);
  EXPECT_EQ(systematic, 1);
  EXPECT_EQ(a + b + c + d, 0);
  EXPECT_EQ(L, 99);
  a = 1;
  ResetSearchCounters(&systematic, &a, &b, &c, &d, &e, &g, &L, 12);
  EXPECT_EQ(a + e + g, 0);
  EXPECT_EQ(L, 12);
}

TEST(AnnealingSchedule, MetropolisAcceptsHalfAtLnTwo) {
  Srand(2024);
  const double T = 3.0;
  const double diff = std::log(2.0) * T;
  int accepted = 0;
  const int draws = 100000;
  for (int i = 0; i < draws; ++i) accepted += MetropolisAccept(diff, T, false, false);
  EXPECT_NEAR(accepted / static_cast<double>(draws), 0.5, 0.005);

  // Improvements need no draw; the systematic walk takes none and draws only
  // when asked to.
  Srand(5);
  EXPECT_TRUE(MetropolisAccept(-1.0, T, false, false));
  EXPECT_FALSE(MetropolisAccept(0.0, T, true, false));
  const int next = Rand();
  Srand(5);
  EXPECT_FALSE(MetropolisAccept(0.0, T, true, true));
  EXPECT_NE(Rand(), next);
}

// A draw of 0 accepts every worsening whose exp(-diff / T) is still above 0;
// any other draw none beyond exp(-11).
TEST(AnnealingSchedule, MetropolisFarWorseningsFollowExp) {
  uint32_t zeroSeed = 0;
  for (uint32_t seed = 1; zeroSeed == 0 && seed < (1u << 24); ++seed) {
    Srand(seed);
    if (Rand() == 0) zeroSeed = seed;
  }
  ASSERT_NE(zeroSeed, 0u);
  for (double diff : {30.0, 700.0, 740.0}) {
    Srand(zeroSeed);
    EXPECT_TRUE(MetropolisAccept(diff, 1.0, false, false)) << diff;
  }
  Srand(zeroSeed);
  EXPECT_FALSE(MetropolisAccept(800.0, 1.0, false, false));
  Srand(zeroSeed + 1);
  ASSERT_NE(Rand(), 0);
  Srand(zeroSeed + 1);
  EXPECT_FALSE(MetropolisAccept(30.0, 1.0, false, false));
}

// The shortcut for far worsenings decides as the rule itself,
// exp(-diff / T) > Rand() / 32767.0, on either side of it.
TEST(AnnealingSchedule, MetropolisDecidesAsTheRule) {
  const double T = 0.37;
  for (double ratio : {0.5, 5.0, 10.3, 10.5, 19.999, 20.0, 20.001, 40.0}) {
    for (uint32_t seed = 1; seed <= 2000; ++seed) {
      Srand(seed);
      const bool rule = std::exp(-ratio * T / T) > Rand() / 32767.0;
      Srand(seed);
      ASSERT_EQ(MetropolisAccept(ratio * T, T, false, false), rule) << ratio << " " << seed;
    }
  }
}

// A descent that keeps no move leaves the search's fallback gains.
class NothingImproves : public InterchangeMoves {
 public:
  Proposal Propose(bool, double* value) override {
    *value = 5.0;
    ++proposals;
    return proposals % 3 == 0 ? Proposal::kInvalid : Proposal::kValid;
  }
  bool Accept(double) override { return true; }
  void Reject() override { ++rejects; }
  void ResetCounters() override {}
  int proposals = 0;
  int rejects = 0;
};

TEST(InterchangeDescent, FallbackGains) {
  FakeWindow window;
  NothingImproves moves;
  DescentOptions options;
  options.steps = 30;
  DescentResult r = RunInterchangeDescent(window, moves, options, 5.0);
  EXPECT_EQ(moves.proposals, 30);
  EXPECT_EQ(moves.rejects, 20);
  EXPECT_EQ(r.value, 5.0);
  EXPECT_EQ(r.smallest, 0.0001);
  EXPECT_EQ(r.largest, 10.0);
  EXPECT_EQ(window.status, "Running");

  // Both fallbacks together when the smallest gain is unset.
  options.fallbackRule = FallbackRule::kBothWhenSmallestUnset;
  for (const double largest : {10.0, 7.0}) {
    options.fallbackSmallest = 0.01;
    options.fallbackLargest = largest;
    r = RunInterchangeDescent(window, moves, options, 5.0);
    EXPECT_EQ(r.smallest, 0.01);
    EXPECT_EQ(r.largest, largest);
  }

  // Raising: an unset smallest stays, a largest below the floor becomes 1.0.
  options.fallbackRule = FallbackRule::kRaiseSmallest;
  options.fallbackSmallest = 0.0001;
  options.fallbackLargest = 1.0;
  r = RunInterchangeDescent(window, moves, options, 5.0);
  EXPECT_EQ(r.smallest, kNoLevelRecord);
  EXPECT_EQ(r.largest, 1.0);
}

TEST(InterchangeDescent, SortsAndRecordsEveryGain) {
  FakeWindow window;
  SortingMoves moves(window, Scrambled(7, 3), 2.0);
  DescentOptions options;
  options.steps = moves.MoveCount();
  options.restarted = true;
  const DescentResult r = RunInterchangeDescent(window, moves, options,
                                                SortingMoves::Inversions(Scrambled(7, 3)));
  EXPECT_EQ(r.value, 0.0);  // any unsorted order has an improving swap
  EXPECT_EQ(static_cast<int64_t>(moves.recorded.size()), r.accepted);
  EXPECT_GE(r.smallest, 1.0);
  EXPECT_GE(r.largest, r.smallest);
  for (size_t i = 1; i < window.progress.size(); ++i) {
    EXPECT_GT(window.progress[i], window.progress[i - 1] + 1e-7);
  }
  EXPECT_TRUE(window.designFound);
  EXPECT_EQ(SortingMoves::Inversions(moves.stored), 0.0);

  // Without restarts the descent stops after its steps.
  FakeWindow w2;
  SortingMoves few(w2, Scrambled(7, 3), 2.0);
  options.restarted = false;
  options.steps = 3;
  const DescentResult r2 = RunInterchangeDescent(w2, few, options, 10.0);
  EXPECT_EQ(few.trajectory.size(), 3u);
  (void)r2;
}

TEST(InterchangeDescent, StopMarksStatus) {
  FakeWindow window;
  window.stopAfterPumps = 4;
  NothingImproves moves;
  DescentOptions options;
  options.steps = 1000;
  options.fallbacksWhenStopped = false;
  const DescentResult r = RunInterchangeDescent(window, moves, options, 1.0);
  EXPECT_EQ(moves.proposals, 4);
  EXPECT_EQ(window.status, "Stopped");
  EXPECT_EQ(r.smallest, kNoLevelRecord);
}

// A Stop taken in the pump of a new design's progress line keeps that
// design out, and its figure with it: the results still describe the design
// stored before, and nothing is stored after the stop.
TEST(RecordBestDesign, AStopInTheProgressLinesPumpKeepsTheDesignAndItsFigureOut) {
  for (size_t line : {1u, 2u, 3u}) {
    SCOPED_TRACE(line);
    FakeWindow window;
    window.stopAtProgressLine = line;
    SortingMoves moves(window, Scrambled(7, 3), 2.0);
    DescentOptions options;
    options.steps = moves.MoveCount();
    RunInterchangeDescent(window, moves, options, SortingMoves::Inversions(Scrambled(7, 3)));
    ASSERT_EQ(window.progress.size(), line);
    ASSERT_EQ(moves.recorded.size(), line);
    EXPECT_EQ(window.designFound, line > 1);
    if (line == 1) {
      EXPECT_TRUE(moves.stored.empty());
      EXPECT_EQ(moves.storedValue, -1.0);
      continue;
    }
    const double kept = moves.recorded[line - 2];
    EXPECT_EQ(SortingMoves::Inversions(moves.stored), kept);
    EXPECT_EQ(moves.storedValue, kept);
  }
}

// A design at the bound recorded during the descent stops the window; the
// status keeps "Optimum" rather than "Stopped".
TEST(InterchangeDescent, OptimumDuringTheDescentKeepsItsStatus) {
  FakeWindow window;
  SortingMoves moves(window, Scrambled(7, 3), 1.0);
  DescentOptions options;
  options.steps = moves.MoveCount();
  options.restarted = true;
  const DescentResult r = RunInterchangeDescent(window, moves, options,
                                                SortingMoves::Inversions(Scrambled(7, 3)));
  EXPECT_EQ(r.value, 0.0);
  EXPECT_TRUE(window.optimumFound);
  EXPECT_FALSE(window.running);
  EXPECT_EQ(window.status, "Optimum");
}

TEST(InterchangeAnnealing, ReachesBoundAndStopsAtOptimum) {
  FakeWindow window;
  window.timeLimitMinutes = 100.0;
  ASSERT_GT(SortingMoves::Inversions(Scrambled(8, 11)), 0.0);
  const auto run = AnnealScrambled(window, 8, 11, 77, 1.0);
  const SortingMoves& moves = *run;

  EXPECT_FALSE(window.running);
  EXPECT_TRUE(window.optimumFound);
  EXPECT_TRUE(window.designFound);
  EXPECT_EQ(window.status, "Optimum");
  EXPECT_EQ(SortingMoves::Inversions(moves.stored), moves.recorded.back());
  EXPECT_EQ(moves.recorded.back(), 0.0);
  for (size_t i = 1; i < window.progress.size(); ++i) {
    EXPECT_GT(window.progress[i], window.progress[i - 1] + 1e-7);
    EXPECT_GE(window.progressTimes[i], window.progressTimes[i - 1]);
  }
  EXPECT_LE(100.0 * window.progress.back() / 1.0, 100.0 + 1e-9);
  EXPECT_EQ(window.levelExceeded, 0);
}

TEST(InterchangeAnnealing, UnreachableBoundEndsAtTimeLimitWithinSixLevels) {
  FakeWindow window;
  window.timeLimitMinutes = 1.0;  // 60000 fake trials
  const auto run = AnnealScrambled(window, 6, 5, 9, 2.0, 4.0);
  const SortingMoves& moves = *run;

  EXPECT_FALSE(window.running);
  EXPECT_FALSE(window.optimumFound);
  EXPECT_GT(window.ticks, 60000);
  EXPECT_LE(window.ticks, 60001 + 1000);
  EXPECT_EQ(window.levelExceeded, 0);
  EXPECT_GT(moves.resets, 0);  // the coldest level was reached
  EXPECT_GT(moves.chains, moves.resets);
  EXPECT_GT(moves.systematicProposals, 0);
  EXPECT_EQ(moves.uphillSystematicAccepts, 0);
  for (size_t i = 1; i < moves.recorded.size(); ++i) {
    EXPECT_LT(moves.recorded[i], moves.recorded[i - 1] - 1e-7);
  }
}

TEST(InterchangeAnnealing, InteractiveRunIgnoresTimeLimitUntilStop) {
  FakeWindow window;
  window.interactive = true;
  window.timeLimitMinutes = 0.01;
  window.stopAfterPumps = 20000;
  const auto run = AnnealScrambled(window, 6, 8, 3, 2.0);
  SortingMoves& moves = *run;
  EXPECT_EQ(window.pumps, 20000);
  EXPECT_FALSE(window.running);
  // After the stop the stored design is no longer replaced.
  const std::vector<int> stored = moves.stored;
  moves.RecordBest(0.0);
  EXPECT_EQ(moves.stored, stored);
}

// The time test and the message pump run once every pollInterval trials,
// counted across chains and refused proposals included; a Stop is seen at
// the next poll, and the trials between polls are the same draws.
TEST(InterchangeAnnealing, PollsOnceEveryPollIntervalTrials) {
  for (int interval : {1, 16}) {
    FakeWindow window;
    window.stopAfterPumps = 50;
    NothingImproves moves;
    AnnealingOptions options;
    options.trials = 6;  // chains of 7 trials: polls straddle the chains
    options.coldestTrials = 6;
    options.pollInterval = interval;
    Srand(3);
    RunInterchangeAnnealing(window, moves, options, 5.0);
    EXPECT_EQ(window.pumps, 50) << interval;
    EXPECT_EQ(window.ticks, 50) << interval;
    EXPECT_EQ(moves.proposals, 50 * interval) << interval;
  }
}

TEST(InterchangeAnnealing, SameSeedSameTrajectory) {
  std::vector<double> runs[2];
  for (auto& trajectory : runs) {
    FakeWindow window;
    window.timeLimitMinutes = 0.05;
    trajectory = AnnealScrambled(window, 7, 21, 1234, 2.0)->trajectory;
  }
  ASSERT_FALSE(runs[0].empty());
  EXPECT_EQ(runs[0], runs[1]);
}

// A search that sets the optimum flag without stopping its window: the idle
// wait still ends at the time limit.
class FlagsOptimumOnly : public SortingMoves {
 public:
  FlagsOptimumOnly(FakeWindow& window, std::vector<int> start)
      : SortingMoves(window, std::move(start), 2.0), window_(window) {}
  bool RecordBest(double value) override {
    if (value == 0.0 && !window_.optimumFound) {
      window_.optimumFound = true;
      proposalsAtOptimum = trajectory.size();
    }
    return true;
  }
  size_t proposalsAtOptimum = 0;

 private:
  FakeWindow& window_;
};

TEST(InterchangeAnnealing, IdleWaitAfterOptimumEndsAtTimeLimit) {
  FakeWindow window;
  window.timeLimitMinutes = 0.5;
  const std::vector<int> start = Scrambled(5, 2);
  FlagsOptimumOnly moves(window, start);
  Srand(6);
  RunInterchangeAnnealing(window, moves, ToyAnnealing(moves.MoveCount()),
                          SortingMoves::Inversions(start));
  EXPECT_TRUE(window.optimumFound);
  EXPECT_FALSE(window.running);
  EXPECT_GT(window.ticks, 30000);
  // The chains in progress finished; then the search only idled.
  EXPECT_GT(moves.proposalsAtOptimum, 0u);
  EXPECT_GT(window.ticks - moves.lastProposalTicks, 10000);
}

TEST(InterchangeAnnealing, TieRuleRecordsEqualValues) {
  // A landscape that is flat: every move leaves the objective at 3.
  class Flat : public NothingImproves {
   public:
    Proposal Propose(bool, double* value) override {
      *value = 3.0;
      return Proposal::kValid;
    }
    bool RecordBest(double) override {
      ++records;
      return true;
    }
    int records = 0;
  };
  auto records = [](RecordRule rule, double startReference) {
    FakeWindow window;
    window.stopAfterPumps = 50;
    Flat moves;
    AnnealingOptions options = ToyAnnealing(10);
    options.record = rule;
    options.startReference = startReference;
    Srand(1);
    RunInterchangeAnnealing(window, moves, options, 3.0);
    return moves.records;
  };
  const double fromStart = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(records(RecordRule::kBelowBest, fromStart), 0);
  EXPECT_GT(records(RecordRule::kTieWithBest, fromStart), 0);
  // A search whose start was never recorded starts its reference at "none":
  // the first accepted value is recorded, then nothing equal to it.
  EXPECT_EQ(records(RecordRule::kBelowBest, kNoLevelRecord), 1);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// Scripted moves: each proposal changes the objective by the next step of a
// script (the last step repeats); the chains' trial counts are recorded and
// the window stops after a given number of chains.
class ScriptedMoves : public InterchangeMoves {
 public:
  ScriptedMoves(FakeWindow& window, double start, std::vector<double> steps,
                int stopAfterChains, bool walkFirst)
      : window_(window), steps_(std::move(steps)), stopAfter_(stopAfterChains),
        walkFirst_(walkFirst), current_(start) {}

  Proposal Propose(bool systematic, double* value) override {
    const size_t n = trialsInChain_ < steps_.size() ? trialsInChain_ : steps_.size() - 1;
    *value = current_ + steps_[n];
    lastSystematic_ = systematic;
    ++trialsInChain_;
    return Proposal::kValid;
  }
  bool Accept(double value) override {
    if (lastSystematic_ && value >= current_) ++uphillSystematic;
    current_ = value;
    ++accepted;
    return true;
  }
  void ResetCounters() override { ++walks; }
  bool BeginsSystematicWalk(const AnnealingSchedule& s) override {
    return walkFirst_ || InterchangeMoves::BeginsSystematicWalk(s);
  }
  void AfterChain() override {
    chainTrials.push_back(trialsInChain_);
    trialsInChain_ = 0;
    if (static_cast<int>(chainTrials.size()) >= stopAfter_) window_.running = false;
  }

  std::vector<size_t> chainTrials;
  int walks = 0;
  int accepted = 0;
  int uphillSystematic = 0;

 private:
  FakeWindow& window_;
  std::vector<double> steps_;
  int stopAfter_;
  bool walkFirst_;
  double current_;
  size_t trialsInChain_ = 0;
  bool lastSystematic_ = false;
};

AnnealingOptions ScriptOptions(int L, int L6, bool extraTrial) {
  AnnealingOptions options;
  options.trials = L;
  options.coldestTrials = L6;
  options.extraTrial = extraTrial;
  return options;
}

// A chain runs L + 1 trials (L for the searches that say so); with L = 1
// that is two trials per temperature.
TEST(InterchangeAnnealing, TrialsPerChain) {
  struct Case {
    int L;
    bool extraTrial;
    size_t trials;
  };
  for (Case c : {Case{1, true, 2}, Case{1, false, 1}, Case{7, true, 8}, Case{7, false, 7}}) {
    FakeWindow window;
    window.timeLimitMinutes = 1e9;
    // Nothing is ever accepted, and a value above the "no record" mark never
    // leaves its level.
    ScriptedMoves moves(window, 2e6, {1e9}, 5, false);
    Srand(3);
    RunInterchangeAnnealing(window, moves, ScriptOptions(c.L, 10, c.extraTrial), 2e6);
    ASSERT_EQ(moves.chainTrials.size(), 5u);
    for (size_t trials : moves.chainTrials) EXPECT_EQ(trials, c.trials) << c.L;
    EXPECT_EQ(moves.accepted, 0);
  }
}

// With every move an improvement the level is left at trial min(L - 1, 500):
// at once for L = 1, after L trials for small L, after 501 above L = 501.
TEST(InterchangeAnnealing, LevelEndCap) {
  struct Case {
    int L;
    size_t firstChain;
  };
  for (Case c : {Case{1, 1}, Case{10, 10}, Case{501, 501}, Case{502, 501}, Case{5000, 501}}) {
    FakeWindow window;
    window.timeLimitMinutes = 1e9;
    ScriptedMoves moves(window, 1000.0, {-1.0}, 1, false);
    RunInterchangeAnnealing(window, moves, ScriptOptions(c.L, 10, true), 1000.0);
    ASSERT_GE(moves.chainTrials.size(), 1u);
    EXPECT_EQ(moves.chainTrials[0], c.firstChain) << c.L;
    // The chain that follows the level change finds the window stopped.
    for (size_t i = 1; i < moves.chainTrials.size(); ++i) EXPECT_EQ(moves.chainTrials[i], 0u);
  }
}

// The coldest-level walk takes only improvements and ends after L6 + 1
// trials (L6 without the extra trial); an improvement above 1e-7 starts its
// count again, one of at most 1e-7 does not.
TEST(InterchangeAnnealing, SystematicWalkRestartsOnlyOnRealImprovements) {
  struct Case {
    double improvement;  // objective change of the walk's third trial
    bool extraTrial;
    size_t trials;
  };
  const int L6 = 5;
  for (Case c : {Case{1.0, true, 6}, Case{-1e-8, true, 6}, Case{-1.0, true, 3 + 6 - 1},
                 Case{1.0, false, 5}, Case{-1.0, false, 3 + 5 - 1}}) {
    FakeWindow window;
    window.timeLimitMinutes = 1e9;
    ScriptedMoves moves(window, 1000.0, {1.0, 0.5, c.improvement, 2.0}, 1, true);
    RunInterchangeAnnealing(window, moves, ScriptOptions(100, L6, c.extraTrial), 1000.0);
    ASSERT_EQ(moves.chainTrials.size(), 1u);
    EXPECT_EQ(moves.walks, 1);
    EXPECT_EQ(moves.chainTrials[0], c.trials) << c.improvement;
    EXPECT_EQ(moves.uphillSystematic, 0);
    EXPECT_EQ(moves.accepted, c.improvement < 0.0 ? 1 : 0);
  }
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// A plateau: every move leaves the objective where it is. The first pass
// leaves each level after 501 trials down to the coldest walk, which takes
// nothing; the search then retreats to level 5, whose record equals the
// plateau. Counted as acceptances, the neutral moves keep every level-5
// chain going, so the schedule stays at level 5 for ever with a chain
// temperature falling towards zero; not counted, the schedule climbs back to
// level 0 and starts again.
TEST(InterchangeAnnealing, NeutralMovesHoldALevelOnlyWhenTheyCount) {
  class Levels : public ScriptedMoves {
   public:
    using ScriptedMoves::ScriptedMoves;
    bool BeginsSystematicWalk(const AnnealingSchedule& s) override {
      levels.push_back(s.level);
      return ScriptedMoves::BeginsSystematicWalk(s);
    }
    std::vector<int> levels;
  };
  for (bool neutralCount : {true, false}) {
    SCOPED_TRACE(neutralCount);
    FakeWindow window;
    window.timeLimitMinutes = 1e9;
    Levels moves(window, 1000.0, {0.0}, 60, false);
    AnnealingOptions options = ScriptOptions(1000, 100, true);
    options.neutralMovesContinueChain = neutralCount;
    Srand(5);
    RunInterchangeAnnealing(window, moves, options, 1000.0);
    ASSERT_GE(moves.levels.size(), 60u);
    // Levels 0 .. 5 once each, then the walk at level 6.
    const std::vector<int> firstPass = {0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(std::vector<int>(moves.levels.begin(), moves.levels.begin() + 7), firstPass);
    const std::vector<int> after(moves.levels.begin() + 7, moves.levels.end());
    if (neutralCount) {
      EXPECT_EQ(after, std::vector<int>(after.size(), 5));
    } else {
      EXPECT_NE(std::find(after.begin(), after.end(), 0), after.end());
    }
  }
}

// The descent on the same plateau: a move that changes nothing is never
// kept (its gain is not above 1e-7), so a restarted descent is not restarted
// by it and ends after its S steps, with the fallback gains.
TEST(InterchangeDescent, PlateauEndsARestartedDescentAfterItsSteps) {
  FakeWindow window;
  window.timeLimitMinutes = 1e9;
  ScriptedMoves moves(window, 1000.0, {0.0}, 1, false);
  DescentOptions options;
  options.steps = 250;
  options.restarted = true;
  const DescentResult result = RunInterchangeDescent(window, moves, options, 1000.0);
  EXPECT_EQ(0, moves.accepted);
  EXPECT_EQ(0, result.accepted);
  EXPECT_EQ(250, window.pumps);
  EXPECT_EQ(1000.0, result.value);
  EXPECT_EQ(options.fallbackSmallest, result.smallest);
  EXPECT_EQ(options.fallbackLargest, result.largest);
}

}  // namespace
}  // namespace orv
