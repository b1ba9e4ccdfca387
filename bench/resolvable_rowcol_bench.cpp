// Resolvable row-column designs beside a well-known R package for block
// designs (replicate, row-within-replicate and column-within-replicate
// block factors, seed 1, its A-efficiency of the reps + rows + columns
// model): the row-column efficiency factor reached, its upper bound, the
// seconds to our best design and to the peer's efficiency, ours and the
// peer's. Each case runs hidden
// until its bound or its time limit (seconds, first argument, default 10).
// The last two lines are a latinized case (columns in pairs) and a
// two-stage case after the resolvable block stage, which the peer lacks.
// The peer cannot start (9,3,3,2) or (16,4,4,2) at all.
//
//   cmake -S . -B build-bench -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target resolvable_rowcol_bench && build-bench/bench/resolvable_rowcol_bench 10
//
// With the argument "seeds" it runs instead the ten-seed comparison of
// seed_comparison.h (ORV_BEFORE_LIBRARY: the library before the change) for
// the annealing that no longer counts neutral moves as progress:
//   ORV_BEFORE_LIBRARY=.../libOrvkit.so build-bench/bench/resolvable_rowcol_bench seeds
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "blocks/resolvable_block_run_dialog.h"
#include "resolvable_peer_bench.h"
#include "rowcol/resolvable_rowcol_run_dialog.h"
#include "rowcol/resolvable_rowcol_run_test_support.h"
#include "seed_comparison.h"

namespace {

using orv::bench::Clock;

struct Case {
  int v, k, s, r;
  double peerEfficiency, peerBound, peerSeconds;
  int latinizedColumns;  // 0: none
  bool twoStage;
};

const char* Status(const CRunDialog& run) {
  return run.m_bOptimumFound ? "optimum" : (run.m_bDesignFound ? "time limit" : "no design");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "seeds") {
    orv::bench::CompareOverSeeds("30 in 5x6, r=3, 3 s", "0 1\n30 6 5 5 6 3\n0 0 0\n0 0 0\n1\n1\n1\nSEED\n0 0.05 0.05\n", "Row-Column");
    return 0;
  }
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  constexpr double kNoPeer = 0.0;
  const Case cases[] = {
      {12, 3, 4, 3, 0.493044, 0.532852, 4.42, 0, false},  {20, 4, 5, 2, 0.524975, 0.549662, 3.25, 0, false},
      {25, 5, 5, 3, 0.626575, 0.666667, 2.85, 0, false},  {30, 5, 6, 2, 0.579821, 0.600532, 2.18, 0, false},
      {36, 6, 6, 3, 0.668239, 0.7, 2.62, 0, false},       {49, 7, 7, 4, 0.719340, 0.75, 3.91, 0, false},
      {60, 6, 10, 2, 0.652770, 0.653483, 3.21, 0, false}, {100, 10, 10, 2, 0.722974, 0.733333, 3.12, 0, false},
      {9, 3, 3, 2, kNoPeer, kNoPeer, 0.0, 0, false},      {16, 4, 4, 2, kNoPeer, kNoPeer, 0.0, 0, false},
      {12, 3, 4, 3, kNoPeer, kNoPeer, 0.0, 2, false},     {12, 3, 4, 3, kNoPeer, kNoPeer, 0.0, 0, true},
  };
  SetPopupsEnabled(false);
  orv::bench::TimingView view;
  orv::SetRunView(&view);
  std::printf("%4s %3s %3s %2s %-10s  %10s %10s %8s %8s %-10s | %10s %10s %8s  %s\n", "v", "k", "s", "r",
              "kind", "efficiency", "bound", "to best", "to peer", "status", "peer eff", "peer bound", "peer s",
              "verdict");
  int shortfalls = 0;
  for (const Case& c : cases) {
    DesignParameters d = orv::designtest::ResolvableRowColumnRequest(c.v, c.k, c.s, c.r, c.twoStage ? 2 : 1);
    if (c.latinizedColumns) {
      d.Contiguous_by_columns = 1;
      d.NumberOfContiguousColumns = c.latinizedColumns;
    }
    g_DesignResults = DesignResults{};
    view = orv::bench::TimingView{};
    view.target = c.peerEfficiency > 0.0 ? c.peerEfficiency : 1.0;
    const Clock::time_point start = Clock::now();
    if (c.twoStage) {
      // Stage 1: the resolvable block design whose blocks become the columns.
      CRESBLOCKdlg blocks;
      orv::designtest::PrepareResolvableRun(blocks, c.v, c.k, c.r, seconds / 60.0);
      blocks.m_DesignParameters.TwoStage = 1;
      blocks.DoModal();
    }
    CRESCONTROWCOLRunDialog run;
    orv::designtest::PrepareResolvableRowColumnRun(run, d, c.twoStage ? 2 : 1, seconds / 60.0);
    run.m_RunOptions.bShowProgress = 1;
    g_DesignResults.EfficiencyFactors[0] = 0.0;
    view.best = 0.0;
    run.DoModal();
    const double e = g_DesignResults.EfficiencyFactors[0], bound = g_DesignResults.UpperBounds[0];
    const double toBest = std::chrono::duration<double>(view.bestAt - start).count();
    const double toPeer = view.reached ? std::chrono::duration<double>(view.reachedAt - start).count() : -1.0;
    const char* kind = c.twoStage ? "two-stage" : c.latinizedColumns ? "latinized" : "plain";
    const char* verdict = "no peer figure";
    if (c.peerEfficiency > 0.0) {
      const bool short_ = e < c.peerEfficiency - 5e-7;
      if (short_) ++shortfalls;
      verdict = short_ ? "BELOW PEER" : (toPeer > c.peerSeconds ? "peer's efficiency, slower" : "ok");
    }
    std::printf("%4d %3d %3d %2d %-10s  %10.6f %10.6f %8.3f %8.3f %-10s | %10.6f %10.6f %8.2f  %s\n", c.v, c.k,
                c.s, c.r, kind, e, bound, toBest, toPeer, Status(run), c.peerEfficiency, c.peerBound,
                c.peerSeconds, verdict);
    std::fflush(stdout);
    ReleaseOutputDesignTables();
  }
  orv::SetRunView(nullptr);
  std::printf("%d cases below the peer's efficiency\n", shortfalls);
  return 0;
}
