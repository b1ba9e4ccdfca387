// Resolvable block designs beside a well-known R package for block designs
// on this kind of machine: the efficiency factor reached, its upper bound,
// the seconds until the package's efficiency was first reached (or until
// our best design), the CPU seconds and message pumps (which depend on the
// seed alone; see bench_support.h) until then, and the package's figures.
// Each request runs hidden until its bound or its time limit (seconds,
// first argument, default 15), for the seeds 444, 1, 2, ... (how many:
// second argument, default 1). The goal: at least the package's efficiency
// in under a fifth of its time.
//
//   cmake -S . -B build-bench -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target resolvable_block_bench && build-bench/bench/resolvable_block_bench 15 4
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "blocks/resolvable_block_run_dialog.h"
#include "blocks/resolvable_run_test_support.h"
#include "frame/message_gate.h"
#include "frame/output_design.h"
#include "frame/shared_globals.h"
#include "platform/progress_view.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes the time of every recorded design and when the target was reached.
class TimingView : public orv::RunView {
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
      reachedCpu = orv::bench::CpuSeconds();
      reachedPumps = events != nullptr ? events->Pumps() : 0;
    }
  }
  double target = 1.0, best = 0.0;
  bool reached = false;
  Clock::time_point reachedAt{}, bestAt{};
  double reachedCpu = 0.0;
  long reachedPumps = 0;
  const orv::bench::CountingEvents* events = nullptr;
};

struct Case {
  int v, k, r;
  double peerEfficiency, peerSeconds;
};

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 15.0;
  const int seeds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  const Case cases[] = {
      {30, 5, 3, 0.785553, 0.64},   {50, 5, 4, 0.780726, 0.97},   {60, 6, 3, 0.798189, 0.92},
      {150, 10, 3, 0.871002, 1.39}, {200, 10, 2, 0.824797, 1.01}, {500, 10, 3, 0.858042, 12.35},
      {100, 10, 3, 0.88, 0.06},
  };
  SetPopupsEnabled(false);
  orv::bench::CountingEvents events;
  TimingView view;
  orv::SetRunView(&view);
  std::printf("%5s %3s %2s %4s  %10s %10s %8s %8s %10s  %10s %8s  %s\n", "v", "k", "r", "seed", "efficiency",
              "bound", "seconds", "cpu s", "pumps", "peer eff", "peer s", "verdict");
  int shortfalls = 0, runs = 0;
  for (const Case& c : cases) {
    for (int i = 0; i < seeds; ++i) {
      CRESBLOCKdlg run;
      orv::designtest::PrepareResolvableRun(run, c.v, c.k, c.r, seconds / 60.0, orv::bench::BenchSeed(i));
      run.m_RunOptions.bShowProgress = 1;
      g_DesignResults = DesignResults{};
      view = TimingView{};
      view.target = c.peerEfficiency;
      view.events = &events;
      const Clock::time_point start = Clock::now();
      const double startCpu = orv::bench::CpuSeconds();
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
      std::printf("%5d %3d %2d %4d  %10.6f %10.6f %8.3f %8.3f %10.0f  %10.6f %8.2f  %s%s\n", c.v, c.k, c.r,
                  orv::bench::BenchSeed(i), efficiency, g_DesignResults.UpperBounds[0], toTarget,
                  view.reached ? view.reachedCpu - startCpu : nan,
                  view.reached ? static_cast<double>(view.reachedPumps) : nan, c.peerEfficiency,
                  c.peerSeconds, verdict.c_str(), run.m_bOptimumFound ? " (optimum)" : "");
      ReleaseOutputDesignTables();
    }
  }
  orv::SetRunView(nullptr);
  std::printf("%d of %d runs short of the goal\n", shortfalls, runs);
  return 0;
}
