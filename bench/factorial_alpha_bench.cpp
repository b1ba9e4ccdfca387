// Factorial alpha designs, plain and latinized, two to four factors up to
// v = 200: the weighted (arithmetic) efficiency factor reached, its bound
// (1) and the seconds until the best design was stored. Each request runs
// hidden until its bound or its time limit (seconds, first argument,
// default 10). Weights 1 and 0.25.
//
// Then the cost of one move (change, Fourier evaluation, undo) for the same
// levels and blocks with 2 to 16 replicates: no v x v matrix is formed, so
// it does not grow with r.
//
//   cmake -S . -B build-bench -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target factorial_alpha_bench && build-bench/bench/factorial_alpha_bench 10
//
// With the argument "seeds" it runs instead the ten-seed comparison of
// seed_comparison.h (ORV_BEFORE_LIBRARY: the library before the change) for
// the annealing that no longer counts neutral moves as progress:
//   ORV_BEFORE_LIBRARY=.../libOrvkit.so build-bench/bench/factorial_alpha_bench seeds
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "factorial/factorial_alpha_search.h"
#include "factorial/factorial_effects.h"
#include "factorial/factorial_run_dialogs.h"
#include "factorial/factorial_run_test_support.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "platform/progress_view.h"
#include "platform/runtime_random.h"
#include "seed_comparison.h"

namespace {

using orv::bench::Clock;
using orv::bench::TimingView;

std::string LevelText(const std::vector<int>& levels) {
  std::string text;
  for (int l : levels) text += (text.empty() ? "" : "x") + std::to_string(l);
  return text;
}

// Microseconds per proposed and undone move.
double MoveMicroseconds(const std::vector<int>& levels, int k, int s, int r) {
  DesignParameters p;
  orv::designtest::SetFactorialTreatments(p, levels);
  orv::FactorialAlphaModel model;
  orv::BuildFactorialAlphaModel(levels, k, s, r, false, 1, &model);
  orv::FactorialEffects effects;
  effects.SetUp(p, {k * s, k, s, r, true}, false);
  effects.SetMean(orv::EfficiencyMean::kArithmetic);
  orv::FactorialAlphaMoves moves(model, effects, levels);
  orv::Srand(5);
  moves.Start();
  std::vector<double> eff(effects.Count());
  const int n = 2000;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < n; ++i) {
    moves.InterchangeTreatments(false);
    double score;
    moves.CarryOutAndScore(&score, eff.data());
    moves.Undo();
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "seeds") {
    orv::bench::CompareOverSeeds("2^4 k=8 s=2 r=2, 30 s", "1 1\n16 2 8 0 0 2\n0 1 0\n0 0 0\n1\n4 2 2 2 2\n1\nSEED\n0 0.5 0.5\n", "factorial");
    orv::bench::CompareOverSeeds("2x4x6 k=8 s=6 r=3, 3 s", "1 1\n48 6 8 0 0 3\n0 1 0\n0 0 0\n1\n3 2 4 6\n1\nSEED\n0 0.05 0.05\nweights 1 0.1 0.1 1 0.25\n", "factorial");
    return 0;
  }
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  using Run = orv::designtest::FactorialAlphaRun;
  const Run requests[] = {
      {{2, 3}, 3, 2, 2},          {{4, 2}, 2, 4, 2},         {{3, 4}, 3, 4, 3},
      {{2, 2, 3}, 3, 4, 3, 2},    {{4, 3}, 3, 4, 2, 2},      {{2, 2, 2, 3}, 3, 8, 3, 4},
      {{2, 2, 6}, 4, 6, 3},       {{3, 3, 4}, 6, 6, 3},      {{4, 4, 4}, 4, 16, 2},
      {{4, 4, 4}, 8, 8, 3, 2},    {{2, 3, 4, 4}, 8, 12, 3},  {{5, 5, 4}, 10, 10, 3},
      {{5, 5, 8}, 10, 20, 2},     {{5, 5, 8}, 10, 20, 3, 5}, {{2, 2, 5, 10}, 10, 20, 3},
  };
  SetPopupsEnabled(false);
  TimingView view;
  orv::SetRunView(&view);
  std::printf("%-9s %4s %4s %3s %4s  %9s %6s %9s  %s\n", "levels", "k", "s", "r", "ncc",
              "weighted", "bound", "seconds", "status");
  for (const Run& q : requests) {
    g_DesignResults = DesignResults{};
    const Clock::time_point start = Clock::now();
    view.last = start;
    auto w = std::make_unique<CRESALPHAFACTBLOCKRunDialog>();
    orv::designtest::PrepareFactorialAlphaRun(*w, q, 444, seconds / 60.0);
    w->m_RunOptions.bShowProgress = 1;  // the timing view sees every stored design
    w->DoModal();
    const double toBest = std::chrono::duration<double>(view.last - start).count();
    std::printf("%-9s %4d %4d %3d %4d  %9.6f %6.3f %9.3f  %s\n", LevelText(q.levels).c_str(), q.k,
                q.s, q.r, q.ncc, view.efficiency, orv::FactorialEffects::kBound, toBest,
                w->m_bOptimumFound ? "optimum" : (w->m_bDesignFound ? "time limit" : "no design"));
    ReleaseOutputDesignTables();
  }
  orv::SetRunView(nullptr);

  std::printf("\n%-9s %4s %4s %3s  %12s\n", "levels", "k", "s", "r", "us per move");
  for (int r : {2, 4, 8, 16}) {
    std::printf("%-9s %4d %4d %3d  %12.2f\n", "5x5x8", 10, 20, r, MoveMicroseconds({5, 5, 8}, 10, 20, r));
  }
  return 0;
}
