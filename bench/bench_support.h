#pragma once
// What the search benchmarks measure beside the wall clock: the CPU seconds
// of the process (the wall clock of a shared machine also counts other
// people's work) and the message pumps (one per descent step and one per
// pollInterval annealing trials), which depend on the seed alone and so
// compare searches on a busy machine.
//
// Runs over several seeds are summed up per case (SeedFigures): the lowest,
// median and highest CPU seconds to a target efficiency and the efficiency
// reached within the time limit.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/progress_view.h"

namespace orv {
namespace bench {

inline double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// The process queue's events, counting the pumps; installed while alive.
class CountingEvents : public QueuedEvents {
 public:
  CountingEvents() { SetEventSource(this); }
  ~CountingEvents() override { SetEventSource(nullptr); }
  CountingEvents(const CountingEvents&) = delete;
  CountingEvents& operator=(const CountingEvents&) = delete;
  void BeginPump() override { ++pumps_; }
  void DropPending() override {
    QueuedEvents::DropPending();
    pumps_ = 0;
  }
  long Pumps() const { return pumps_; }

 private:
  long pumps_ = 0;
};

// The seeds a benchmark runs: 444 (the tests' seed) first, then 1, 2, ...
inline int BenchSeed(int i) { return i == 0 ? 444 : i; }

// Whether a case (v, k, r) is among those asked for: all of them without a
// filter, else the one written "v,k,r".
inline bool CaseSelected(const char* filter, int v, int k, int r) {
  if (filter == nullptr || *filter == '\0') return true;
  char name[64];
  std::snprintf(name, sizeof name, "%d,%d,%d", v, k, r);
  return std::string(name) == filter;
}

using Clock = std::chrono::steady_clock;

// A hidden run's progress lines timed: the last line (time and value), the
// best value and when it came, and when (wall, CPU, pumps) the target was
// first reached (within 5e-7).
class TimingView : public RunView {
 public:
  void Show(bool) override {}
  void SetTitle(const char*) override {}
  void SetItemText(int, const char*) override {}
  void ValueLine(const std::vector<std::string>&) override {}
  void ProgressLine(const char* value, const char*, const char*) override {
    const Clock::time_point now = Clock::now();
    efficiency = std::atof(value);
    last = now;
    if (efficiency > best + 1e-9) {
      best = efficiency;
      bestAt = now;
    }
    if (!reached && efficiency >= target - 5e-7) {
      reached = true;
      reachedAt = now;
      reachedCpu = CpuSeconds();
      reachedPumps = events != nullptr ? events->Pumps() : 0;
    }
  }
  double efficiency = 0.0;  // of the last line
  Clock::time_point last{};
  double best = 0.0;
  Clock::time_point bestAt{};
  double target = 1.0;
  bool reached = false;
  Clock::time_point reachedAt{};
  double reachedCpu = 0.0;
  long reachedPumps = 0;
  const CountingEvents* events = nullptr;
};

// One case over several seeds: the CPU seconds each run took to reach the
// target (NaN: not within the time limit) and the efficiency it reached.
class SeedFigures {
 public:
  void Add(double cpuToTarget, double efficiency) {
    cpu_.push_back(cpuToTarget);
    efficiency_.push_back(efficiency);
  }
  int Runs() const { return static_cast<int>(cpu_.size()); }
  int Reached() const {
    return static_cast<int>(std::count_if(cpu_.begin(), cpu_.end(), [](double c) { return !std::isnan(c); }));
  }
  // Lowest, median (the upper one of an even count) and highest CPU seconds
  // to the target; a run that never reached it counts as slower than every
  // other and shows as "-".
  std::string CpuSpread() const { return Spread(Sorted(cpu_, true), "%.3f"); }
  // The same of the efficiency reached within the time limit.
  std::string EfficiencySpread() const { return Spread(Sorted(efficiency_, false), "%.6f"); }
  // Whether every run reached the target within the given CPU seconds, or
  // the median one did.
  bool AllWithin(double seconds) const { return Order(cpu_, cpu_.size() - 1) < seconds; }
  bool MedianWithin(double seconds) const { return Order(cpu_, cpu_.size() / 2) < seconds; }

 private:
  static std::vector<double> Sorted(const std::vector<double>& x, bool missingLast) {
    std::vector<double> y = x;
    for (double& e : y)
      if (std::isnan(e)) e = missingLast ? INFINITY : -INFINITY;
    std::sort(y.begin(), y.end());
    return y;
  }
  static double Order(const std::vector<double>& x, size_t i) {
    if (x.empty()) return INFINITY;
    return Sorted(x, true)[i];
  }
  static std::string Spread(const std::vector<double>& y, const char* format) {
    if (y.empty()) return "-";
    std::string out;
    for (size_t i : {size_t{0}, y.size() / 2, y.size() - 1}) {
      char cell[32] = "-";
      if (std::isfinite(y[i])) std::snprintf(cell, sizeof cell, format, y[i]);
      out += (out.empty() ? "" : " / ") + std::string(cell);
    }
    return out;
  }
  std::vector<double> cpu_, efficiency_;
};

// The verdict on a case with a peer figure: the goal is the peer's
// efficiency in under a fifth of its time.
inline const char* PeerVerdict(const SeedFigures& f, double peerSeconds) {
  const double goal = peerSeconds / 5.0;
  if (f.Reached() == 0) return "SHORT of the peer's efficiency";
  if (f.AllWithin(goal)) return "goal met by every seed";
  if (f.MedianWithin(goal)) return "goal met by the median seed, not by every seed";
  return "GOAL MISSED: peer's efficiency, not in a fifth of its time";
}

}  // namespace bench
}  // namespace orv
