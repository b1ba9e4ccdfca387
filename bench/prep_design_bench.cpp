// Partially replicated designs from v = 20 to v = 400 over two to eight
// locations: the efficiency factor reached, its upper bound and the seconds
// until the best design was stored. Each request takes the admissible units
// per block nearest to 4 and the middle admissible number of replicated
// groups that the parameter check accepts, and runs hidden until its bound
// or its time limit (seconds, first argument, default 10). A second argument
// runs only the requests with that many treatments.
//
//   cmake -S . -B build-bench -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target prep_design_bench && build-bench/bench/prep_design_bench 10
//
// With the argument "seeds" it runs instead the ten-seed comparison of
// seed_comparison.h (ORV_BEFORE_LIBRARY: the library before the change) for
// the annealing that no longer counts neutral moves as progress:
//   ORV_BEFORE_LIBRARY=.../libOrvkit.so build-bench/bench/prep_design_bench seeds
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "blocks/prep_design.h"
#include "blocks/prep_run_dialog.h"
#include "blocks/prep_search.h"
#include "frame/request/design_size_rules.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/request/parameter_validation.h"
#include "frame/state/shared_globals.h"
#include "platform/runtime_random.h"
#include "seed_comparison.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes when each best design is stored.
class TimedPrepRun : public CPREPRunDialog {
 public:
  void StoreBestLayout(const orv::PrepSearch& search) override {
    CPREPRunDialog::StoreBestLayout(search);
    lastStored = Clock::now();
  }
  Clock::time_point lastStored{};
};

struct Request {
  int v, L, UL;
};

// The checked parameters of a request, or false when no block size is
// admissible.
bool Choose(const Request& q, DesignParameters* p) {
  const int r = q.UL * q.L / q.v;
  double best = 0.0;
  for (double u : orv::FeasibleUnitsPerBlock(q.v, q.L, q.UL, r))
    if (best == 0.0 || std::fabs(u - 4.0) < std::fabs(best - 4.0)) best = u;
  int lo = 0, hi = 0;
  if (best == 0.0 || !orv::ReplicatedBlockSizeRange(q.v, q.L, q.UL, r, best, &lo, &hi)) return false;
  for (int offset = 0; offset <= hi - lo; ++offset) {
    for (int br : {(lo + hi) / 2 - offset, (lo + hi) / 2 + offset}) {
      if (br < lo || br > hi) continue;
      *p = DesignParameters{};
      p->DesignType = 0;
      p->Resolvable = 2;
      p->NumberTreatments = q.v;
      p->NumberOfLocations = q.L;
      p->UnitsPerLocation = q.UL;
      p->UnitsperBlock = best;
      p->BlocksizeReplicatedTreatments = br;
      if (orv::CheckDesignParameters(*p) == 1) return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "seeds") {
    orv::bench::CompareOverSeeds("p-rep 20, 2 locations, 0.6 s", "1 2\n20 10 3 0 0 2\n0 0 0\n0 0 0\n1\n1\n1\nSEED\n0 0.01 0.01\np-rep 2 30 3.0 2\n", "Block");
    return 0;
  }
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const int only = argc > 2 ? std::atoi(argv[2]) : 0;
  const Request requests[] = {{20, 2, 30},  {9, 3, 15},    {48, 3, 48},   {60, 4, 45},
                              {100, 2, 150}, {100, 4, 75},  {150, 3, 150}, {200, 2, 300},
                              {200, 4, 150}, {240, 6, 120}, {300, 3, 300}, {400, 2, 600},
                              {400, 4, 300}, {400, 5, 240}, {400, 8, 200}, {60, 10, 30}};
  SetPopupsEnabled(false);
  std::printf("%5s %3s %4s %5s %3s %5s  %10s %10s %9s %s\n", "v", "L", "UL", "u", "br", "form",
              "efficiency", "bound", "seconds", "status");
  for (const Request& q : requests) {
    if (only != 0 && q.v != only) continue;
    TimedPrepRun run;
    if (!Choose(q, &run.m_DesignParameters)) {
      std::printf("%5d %3d %4d  no admissible sizes\n", q.v, q.L, q.UL);
      continue;
    }
    const DesignParameters& p = run.m_DesignParameters;
    orv::PrepSizes sizes;
    orv::PrepSizesOf(p, &sizes);
    run.m_nStage = 1;
    run.m_fTimeLimit = seconds / 60.0;
    run.m_RunOptions.bShowProgress = 0;
    g_DesignResults = DesignResults{};
    orv::Srand(static_cast<uint32_t>(p.Seed_annealing));
    const Clock::time_point start = Clock::now();
    run.lastStored = start;
    run.DoModal();
    const std::chrono::duration<double> toBest = run.lastStored - start;
    std::printf("%5d %3d %4d %5.1f %3d %5s  %10.6f %10.6f %9.3f %s\n", q.v, q.L, q.UL,
                p.UnitsperBlock, p.BlocksizeReplicatedTreatments,
                sizes.dual ? (sizes.inexact ? "dual*" : "dual") : "primal",
                g_DesignResults.EfficiencyFactors[0], g_DesignResults.UpperBounds[0],
                toBest.count(),
                run.m_bOptimumFound ? "optimum" : (run.m_bDesignFound ? "time limit" : "no design"));
    ReleaseOutputDesignTables();
  }
  return 0;
}
