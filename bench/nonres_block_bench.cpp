// Non-resolvable block designs searched by the general method: the
// efficiency factor reached, its upper bound, and the seconds until the best
// design was stored, beside what a well-known R package for block designs
// reaches on this kind of machine where that is known, and what our search
// took to reach the peer's efficiency (nan: not reached): wall seconds, CPU
// seconds and message pumps (they depend on the seed alone, so they compare
// runs on a busy machine; see bench_support.h). Each request
// runs hidden until its bound or its time limit (seconds, first argument,
// default 10), for the seeds 444, 1, 2, ... (how many: second argument,
// default 10; a third argument "v,k,r" runs that case alone), and each case
// ends with the lowest / median / highest CPU seconds to the peer's
// efficiency and efficiency reached. The goal on (100,5,5): the peer's
// efficiency in under a fifth of its time.
//
//   cmake -S . -B build-bench -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target nonres_block_bench && build-bench/bench/nonres_block_bench 4 10 100,5,5
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bench_support.h"
#include "blocks/nonres_block_run_dialog.h"
#include "blocks/nonres_block_run_test_support.h"
#include "blocks/nonres_block_search.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"

namespace {

using orv::bench::Clock;

// Notes when each best design is stored, and when (wall, CPU, pumps) the
// first design at or above the peer's efficiency was.
class TimedBlockRun : public CNONRESBLOCKRunDialog {
 public:
  explicit TimedBlockRun(const orv::bench::CountingEvents& events) : events_(events) {}
  void StoreDesign(orv::NonResBlockSearch& search) override {
    CNONRESBLOCKRunDialog::StoreDesign(search);
    lastStored = Clock::now();
    if (!reachedPeer && search.Efficiency() >= peerEfficiency) {
      reachedPeer = true;
      peerReached = lastStored;
      peerCpu = orv::bench::CpuSeconds();
      peerPumps = events_.Pumps();
    }
  }
  double peerEfficiency = 2.0;
  bool reachedPeer = false;
  Clock::time_point lastStored{}, peerReached{};
  double peerCpu = 0.0;
  long peerPumps = 0;

 private:
  const orv::bench::CountingEvents& events_;
};

struct Request {
  int v, k, r;
  double peerEfficiency;  // NaN: no peer figure
  double peerSeconds;
};

constexpr double kNone = std::nan("");

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const int seeds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  const char* filter = argc > 3 ? argv[3] : nullptr;
  const Request requests[] = {
      {7, 3, 3, kNone, kNone},     {31, 10, 10, 0.928902, kNone}, {50, 5, 5, kNone, kNone},
      {100, 5, 5, 0.774690, 3.3},  {150, 6, 3, kNone, kNone},     {200, 5, 5, kNone, kNone},
      {500, 5, 5, kNone, kNone},
  };
  SetPopupsEnabled(false);
  orv::bench::CountingEvents events;
  std::printf("%5s %4s %4s %4s  %10s %10s %9s  %10s %9s  %9s %9s %11s  %s\n", "v", "k", "r", "seed",
              "efficiency", "bound", "seconds", "peer eff", "peer secs", "ours to it", "cpu to it",
              "pumps to it", "status");
  for (const Request& q : requests) {
    if (!orv::bench::CaseSelected(filter, q.v, q.k, q.r)) continue;
    orv::bench::SeedFigures figures;
    for (int i = 0; i < seeds; ++i) {
      TimedBlockRun run(events);
      orv::designtest::PrepareNonResBlockRun(run, q.v, q.k, q.r, seconds / 60.0);
      run.m_DesignParameters.Seed_annealing = orv::bench::BenchSeed(i);
      if (!std::isnan(q.peerEfficiency)) run.peerEfficiency = q.peerEfficiency - 5e-7;
      g_DesignResults = DesignResults{};
      const Clock::time_point start = Clock::now();
      const double startCpu = orv::bench::CpuSeconds();
      run.lastStored = start;
      run.DoModal();
      const std::chrono::duration<double> toBest = run.lastStored - start;
      const std::chrono::duration<double> toPeer = run.peerReached - start;
      const double nan = std::nan("");
      const double cpu = run.reachedPeer ? run.peerCpu - startCpu : nan;
      figures.Add(cpu, g_DesignResults.EfficiencyFactors[0]);
      std::printf("%5d %4d %4d %4d  %10.6f %10.6f %9.3f  %10.6f %9.1f  %9.3f %9.3f %11.0f  %s\n", q.v, q.k,
                  q.r, orv::bench::BenchSeed(i), g_DesignResults.EfficiencyFactors[0],
                  g_DesignResults.UpperBounds[0], toBest.count(), q.peerEfficiency, q.peerSeconds,
                  run.reachedPeer ? toPeer.count() : nan, cpu,
                  run.reachedPeer ? static_cast<double>(run.peerPumps) : nan,
                  run.m_bOptimumFound ? "optimum" : (run.m_bDesignFound ? "time limit" : "no design"));
      std::fflush(stdout);
      ReleaseOutputDesignTables();
    }
    if (std::isnan(q.peerEfficiency)) {
      std::printf("  (%d,%d,%d) efficiency in %.0f s %s (low / median / high)\n", q.v, q.k, q.r, seconds,
                  figures.EfficiencySpread().c_str());
    } else if (std::isnan(q.peerSeconds)) {
      std::printf("  (%d,%d,%d) peer %.6f: reached by %d of %d seeds, cpu s to it %s, efficiency in %.0f s "
                  "%s (low / median / high)\n",
                  q.v, q.k, q.r, q.peerEfficiency, figures.Reached(), figures.Runs(),
                  figures.CpuSpread().c_str(), seconds, figures.EfficiencySpread().c_str());
    } else {
      std::printf("  (%d,%d,%d) peer %.6f in %.2f s (goal %.3f s): reached by %d of %d seeds, cpu s to it "
                  "%s, efficiency in %.0f s %s (low / median / high); %s\n",
                  q.v, q.k, q.r, q.peerEfficiency, q.peerSeconds, q.peerSeconds / 5.0, figures.Reached(),
                  figures.Runs(), figures.CpuSpread().c_str(), seconds, figures.EfficiencySpread().c_str(),
                  orv::bench::PeerVerdict(figures, q.peerSeconds));
    }
    std::fflush(stdout);
  }
  return 0;
}
