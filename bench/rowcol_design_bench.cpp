// Non-resolvable row-column designs beside a well-known R package for block
// designs (crossed row and column blocks, seed 1, its A-efficiency of the
// rows + columns model): the row-column efficiency factor reached, its upper
// bound and the seconds until the best design was stored, ours and the
// peer's. Each case runs hidden until its bound or its time limit (seconds,
// first argument, default 10) with the default seed. With a second
// argument k > 0, every case below the peer runs again with the seeds 1 to k
// and a line gives the spread of the efficiencies reached: the search ends
// in one of many local optima of its sum-of-squares criterion, whose exact
// efficiencies differ in the fourth decimal, so one seed says little. The
// last line is the two-stage run after the cyclic stage.
//
//   cmake -S . -B build-bench -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target rowcol_design_bench && build-bench/bench/rowcol_design_bench 10 12
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "blocks/cyclic_run_dialog.h"
#include "blocks/cyclic_run_test_support.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "rowcol/rowcol_run_dialog.h"
#include "rowcol/rowcol_run_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// The annealing seed of a request that gives none.
constexpr int kDefaultSeed = 444;

// Notes when each best design is stored.
class TimedRowColumnRun : public CNONRESTR2ROWCOLRunDialog {
 public:
  void StoreDesign(const orv::RowColumnSearch& search) override {
    CNONRESTR2ROWCOLRunDialog::StoreDesign(search);
    lastStored = Clock::now();
  }
  Clock::time_point lastStored{};
};

struct Case {
  int v, rows, columns, r;
  double peerEfficiency, peerBound, peerSeconds;
};

const char* Status(const CRunDialog& run) {
  return run.m_bOptimumFound ? "optimum" : (run.m_bDesignFound ? "time limit" : "no design");
}

// Our efficiency below the peer's (or the peer at its bound and we not) is a
// shortfall.
const char* Verdict(double ours, double bound, const Case& c) {
  if (ours < c.peerEfficiency - 5e-7) return "BELOW PEER";
  if (c.peerBound - c.peerEfficiency < 5e-7 && bound - ours > 5e-7) return "BELOW BOUND";
  return "ok";
}

// One hidden run of a case with a seed: its efficiency and the seconds until
// its best design was stored.
struct Outcome {
  double efficiency, bound, secondsToBest;
  const char* status;
};

Outcome RunCase(const Case& c, double seconds, int seed) {
  TimedRowColumnRun run;
  orv::designtest::PrepareRowColumnRun(run, c.v, c.rows, c.columns, c.r, 1, seconds / 60.0, seed);
  g_DesignResults = DesignResults{};
  const Clock::time_point start = Clock::now();
  run.lastStored = start;
  run.DoModal();
  const std::chrono::duration<double> toBest = run.lastStored - start;
  const Outcome o{g_DesignResults.EfficiencyFactors[0], g_DesignResults.UpperBounds[0], toBest.count(),
                  Status(run)};
  ReleaseOutputDesignTables();
  return o;
}

// The case again with the seeds 1 to k: lowest, median and highest
// efficiency, and how many runs reach the peer's.
void PrintSeedSpread(const Case& c, double seconds, int k) {
  std::vector<double> reached;
  for (int seed = 1; seed <= k; ++seed) reached.push_back(RunCase(c, seconds, seed).efficiency);
  std::sort(reached.begin(), reached.end());
  const long atPeer = std::count_if(reached.begin(), reached.end(),
                                    [&](double e) { return e >= c.peerEfficiency - 5e-7; });
  std::printf("     seeds 1..%d: lowest %.6f, median %.6f, highest %.6f; %ld of %d at or above the peer\n", k,
              reached.front(), reached[reached.size() / 2], reached.back(), atPeer, k);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const int spreadSeeds = argc > 2 ? std::atoi(argv[2]) : 0;
  const Case cases[] = {
      {7, 3, 7, 3, 0.777778, 0.777778, 2.94},     {13, 4, 13, 4, 0.805987, 0.8125, 1.90},
      {6, 6, 6, 6, 1.0, 1.0, 1.98},               {6, 3, 4, 2, 0.646552, 0.697674, 3.62},
      {10, 4, 5, 2, 0.652053, 0.693196, 2.52},    {24, 6, 8, 2, 0.712517, 0.72, 1.75},
      {30, 5, 12, 2, 0.683078, 0.689382, 2.15},   {50, 10, 10, 2, 0.766764, 0.769634, 2.19},
      {100, 10, 20, 2, 0.792092, 0.796734, 3.47},
  };
  SetPopupsEnabled(false);
  std::printf("%4s %4s %4s %3s  %10s %10s %9s %-10s | %10s %10s %9s  %s\n", "v", "rows", "cols", "r",
              "efficiency", "bound", "seconds", "status", "peer eff", "peer bound", "peer secs",
              "verdict");
  for (const Case& c : cases) {
    const Outcome o = RunCase(c, seconds, kDefaultSeed);
    const char* verdict = Verdict(o.efficiency, o.bound, c);
    std::printf("%4d %4d %4d %3d  %10.6f %10.6f %9.3f %-10s | %10.6f %10.6f %9.2f  %s\n", c.v, c.rows,
                c.columns, c.r, o.efficiency, o.bound, o.secondsToBest, o.status, c.peerEfficiency,
                c.peerBound, c.peerSeconds, verdict);
    if (spreadSeeds > 0 && std::strcmp(verdict, "ok") != 0) PrintSeedSpread(c, seconds, spreadSeeds);
  }

  // Two stages: the cyclic design (7, 3, 3) as columns, then the rows.
  g_DesignResults = DesignResults{};
  const Clock::time_point start = Clock::now();
  COrvAnnRunDialog cyclic;
  orv::designtest::PrepareCyclicRun(cyclic, 7, 3, 3, seconds / 60.0);
  cyclic.m_DesignParameters.TwoStage = 1;
  cyclic.DoModal();
  TimedRowColumnRun second;
  orv::designtest::PrepareRowColumnRun(second, 7, 3, 7, 3, 2, seconds / 60.0);
  second.lastStored = Clock::now();
  if (cyclic.m_bDesignFound) second.DoModal();
  const std::chrono::duration<double> toBest = second.lastStored - start;
  std::printf("two stages after the cyclic stage (7, 3, 3): %10.6f %10.6f %9.3f %s\n",
              g_DesignResults.EfficiencyFactors[0], g_DesignResults.UpperBounds[0], toBest.count(),
              Status(second));
  ReleaseOutputDesignTables();
  return 0;
}
