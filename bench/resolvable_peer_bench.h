#pragma once
// Resolvable block searches beside a well-known R package for block designs
// on this kind of machine: the efficiency factor reached, its upper bound,
// the seconds until the package's efficiency was first reached (or until
// our best design), the CPU seconds and message pumps until then (see
// bench_support.h), and the package's figures. Each request runs hidden
// until its bound or its time limit, for one or more seeds. The goal: at
// least the package's efficiency in under a fifth of its time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "blocks/resolvable_run_test_support.h"
#include "frame/message_gate.h"
#include "frame/output_design.h"
#include "frame/shared_globals.h"
#include "platform/progress_view.h"

namespace orv {
namespace bench {

using Clock = std::chrono::steady_clock;

// Notes the time of every recorded design and when the target was reached.
class TimingView : public RunView {
 public:
  void Show(bool) override {}
  void SetTitle(const char*) override {}
  void SetItemText(int, const char*) override {}
  void ProgressLine(const char* value, const char*, const char*) override {
    const double e = std::atof(value);
    const Clock::time_point now = Clock::now();
    if (e > best + 1e-9) {
      best = e;
      bestAt = now;
    }
    if (!reached && e >= target - 5e-7) {
      reached = true;
      reachedAt = now;
      reachedCpu = CpuSeconds();
      reachedPumps = events != nullptr ? events->Pumps() : 0;
    }
  }
  double target = 1.0, best = 0.0;
  bool reached = false;
  Clock::time_point reachedAt{}, bestAt{};
  double reachedCpu = 0.0;
  long reachedPumps = 0;
  const CountingEvents* events = nullptr;
};

struct PeerCase {
  int v, k, r;
  double peerEfficiency, peerSeconds;
};

// The package's resolvable designs.
constexpr PeerCase kResolvablePeerCases[] = {
    {30, 5, 3, 0.785553, 0.64},   {50, 5, 4, 0.780726, 0.97},   {60, 6, 3, 0.798189, 0.92},
    {150, 10, 3, 0.871002, 1.39}, {200, 10, 2, 0.824797, 1.01}, {500, 10, 3, 0.858042, 12.35},
    {100, 10, 3, 0.88, 0.06},
};

// Runs every case in a window of type Dialog (prepared as a resolvable
// stage-1 run, then by adjust), for the seeds 444, 1, 2, ... (seeds of
// them), and prints our figures beside the peer's.
template <typename Dialog, typename Adjust>
int RunPeerCases(double seconds, Adjust&& adjust, int seeds = 1) {
  SetPopupsEnabled(false);
  CountingEvents events;
  TimingView view;
  SetRunView(&view);
  std::printf("%5s %3s %2s %4s  %10s %10s %8s %8s %10s  %10s %8s  %s\n", "v", "k", "r", "seed",
              "efficiency", "bound", "seconds", "cpu s", "pumps", "peer eff", "peer s", "verdict");
  int shortfalls = 0, runs = 0;
  for (const PeerCase& c : kResolvablePeerCases) {
    for (int i = 0; i < std::max(seeds, 1); ++i) {
      Dialog run;
      designtest::PrepareResolvableRun(run, c.v, c.k, c.r, seconds / 60.0, BenchSeed(i));
      adjust(run.m_DesignParameters);
      run.m_RunOptions.bShowProgress = 1;
      g_DesignResults = DesignResults{};
      view = TimingView{};
      view.target = c.peerEfficiency;
      view.events = &events;
      const Clock::time_point start = Clock::now();
      const double startCpu = CpuSeconds();
      run.DoModal();
      const double efficiency = g_DesignResults.EfficiencyFactors[0];
      const double toTarget =
          std::chrono::duration<double>((view.reached ? view.reachedAt : view.bestAt) - start).count();
      const bool fast = view.reached && toTarget < c.peerSeconds / 5.0;
      ++runs;
      if (!fast) ++shortfalls;
      std::string verdict = !view.reached ? "SHORT of the peer's efficiency"
                            : fast        ? "peer's efficiency in under a fifth of its time"
                                          : "peer's efficiency, but not in a fifth of its time";
      const double nan = std::nan("");
      std::printf("%5d %3d %2d %4d  %10.6f %10.6f %8.3f %8.3f %10.0f  %10.6f %8.2f  %s%s\n", c.v, c.k,
                  c.r, BenchSeed(i), efficiency, g_DesignResults.UpperBounds[0], toTarget,
                  view.reached ? view.reachedCpu - startCpu : nan,
                  view.reached ? static_cast<double>(view.reachedPumps) : nan, c.peerEfficiency,
                  c.peerSeconds, verdict.c_str(), run.m_bOptimumFound ? " (optimum)" : "");
      std::fflush(stdout);
      ReleaseOutputDesignTables();
    }
  }
  SetRunView(nullptr);
  std::printf("%d of %d runs short of the goal\n", shortfalls, runs);
  return 0;
}

}  // namespace bench
}  // namespace orv
