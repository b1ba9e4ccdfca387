// Cyclic block designs from small to v = 500: the efficiency factor reached,
// its upper bound, and the seconds until the best design was stored. Each
// request runs hidden until its bound or its time limit (seconds, first
// argument, default 10).
//
//   cmake -S . -B build-bench -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target cyclic_design_bench && build-bench/bench/cyclic_design_bench 10
//
// With the argument "seeds" it runs instead the ten-seed comparison of
// seed_comparison.h (ORV_BEFORE_LIBRARY: the library before the change) for
// the annealing that no longer counts neutral moves as progress:
//   ORV_BEFORE_LIBRARY=.../libOrvkit.so build-bench/bench/cyclic_design_bench seeds
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "blocks/cyclic_run_dialog.h"
#include "blocks/cyclic_run_test_support.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "seed_comparison.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes when each best design is stored.
class TimedCyclicRun : public COrvAnnRunDialog {
 public:
  void DevelopInitialBlocks(orv::CyclicSearch& search, bool dual) override {
    COrvAnnRunDialog::DevelopInitialBlocks(search, dual);
    lastStored = Clock::now();
  }
  Clock::time_point lastStored{};
};

struct Request {
  int v, k, r;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "seeds") {
    orv::bench::CompareOverSeeds("cyclic 41 k=5 r=5, 0.6 s", "1 0\n41 41 5 0 0 5\n0 0 1\n0 0 0\n1\n1\n1\nSEED\n0 0.01 0.01\n", "Block");
    return 0;
  }
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const Request requests[] = {{7, 3, 3},    {13, 4, 4},   {21, 5, 5},  {31, 6, 6},
                              {50, 5, 4},   {64, 8, 8},   {100, 10, 5}, {150, 6, 6},
                              {200, 8, 4},  {300, 6, 6},  {500, 5, 5},  {500, 10, 4}};
  SetPopupsEnabled(false);
  std::printf("%5s %4s %4s %5s  %10s %10s %9s %s\n", "v", "k", "r", "dual", "efficiency", "bound",
              "seconds", "status");
  for (const Request& q : requests) {
    TimedCyclicRun run;
    orv::designtest::PrepareCyclicRun(run, q.v, q.k, q.r, seconds / 60.0);
    g_DesignResults = DesignResults{};
    const Clock::time_point start = Clock::now();
    run.lastStored = start;
    run.DoModal();
    const std::chrono::duration<double> toBest = run.lastStored - start;
    std::printf("%5d %4d %4d %5d  %10.6f %10.6f %9.3f %s\n", q.v, q.k, q.r, g_DualDesign,
                g_DesignResults.EfficiencyFactors[0], g_DesignResults.UpperBounds[0], toBest.count(),
                run.m_bOptimumFound ? "optimum" : (run.m_bDesignFound ? "time limit" : "no design"));
    ReleaseOutputDesignTables();
  }
  return 0;
}
