#pragma once
// Resolvable block searches beside a well-known R package for block designs
// on this kind of machine: the efficiency factor reached, its upper bound,
// the seconds until the package's efficiency was first reached (or until
// our best design), the CPU seconds and message pumps until then (see
// bench_support.h), and the package's figures. Each request runs hidden
// until its bound or its time limit, for one or more seeds. The goal: at
// least the package's efficiency in under a fifth of its time.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bench_support.h"
#include "blocks/resolvable_run_test_support.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "platform/progress_view.h"

namespace orv {
namespace bench {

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

// Runs every case (or the one named "v,k,r" by filter) in a window of type
// Dialog (prepared as a resolvable stage-1 run, then by adjust), for the
// seeds 444, 1, 2, ... (seeds of them): one line per run, then per case the
// lowest / median / highest CPU seconds to the peer's efficiency and
// efficiency reached, beside the peer's figures.
template <typename Dialog, typename Adjust>
int RunPeerCases(double seconds, Adjust&& adjust, int seeds = 1, const char* filter = nullptr) {
  SetPopupsEnabled(false);
  CountingEvents events;
  TimingView view;
  SetRunView(&view);
  seeds = std::max(seeds, 1);
  std::printf("%5s %3s %2s %4s  %10s %10s %8s %8s %10s  %s\n", "v", "k", "r", "seed", "efficiency",
              "bound", "seconds", "cpu s", "pumps", "status");
  int missed = 0, cases = 0;
  for (const PeerCase& c : kResolvablePeerCases) {
    if (!CaseSelected(filter, c.v, c.k, c.r)) continue;
    SeedFigures figures;
    for (int i = 0; i < seeds; ++i) {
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
      const double nan = std::nan("");
      const double cpu = view.reached ? view.reachedCpu - startCpu : nan;
      figures.Add(cpu, efficiency);
      std::printf("%5d %3d %2d %4d  %10.6f %10.6f %8.3f %8.3f %10.0f  %s\n", c.v, c.k, c.r, BenchSeed(i),
                  efficiency, g_DesignResults.UpperBounds[0], toTarget, cpu,
                  view.reached ? static_cast<double>(view.reachedPumps) : nan,
                  run.m_bOptimumFound ? "optimum" : (view.reached ? "peer reached" : "short of the peer"));
      std::fflush(stdout);
      ReleaseOutputDesignTables();
    }
    ++cases;
    const char* verdict = PeerVerdict(figures, c.peerSeconds);
    if (!figures.AllWithin(c.peerSeconds / 5.0)) ++missed;
    std::printf("  (%d,%d,%d) peer %.6f in %.2f s (goal %.3f s): reached by %d of %d seeds, cpu s to it "
                "%s (low / median / high), efficiency in %.0f s %s; %s\n",
                c.v, c.k, c.r, c.peerEfficiency, c.peerSeconds, c.peerSeconds / 5.0, figures.Reached(),
                figures.Runs(), figures.CpuSpread().c_str(), seconds, figures.EfficiencySpread().c_str(),
                verdict);
    std::fflush(stdout);
  }
  SetRunView(nullptr);
  std::printf("%d of %d cases short of the goal for some seed\n", missed, cases);
  return 0;
}

}  // namespace bench
}  // namespace orv
