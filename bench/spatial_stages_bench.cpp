// The spatial stages after their first stages (no peer has spatial stages):
// per case and spatial model (0 linear, 1 integer, 2 second differences,
// 3 exponential with decay 0.5), the stage-1 efficiency factor (Block, or
// Row-Column), the spatial efficiency factor, its bound, and the seconds to
// the best spatial design. Stage 1 runs once per case; every model's
// spatial stage starts from its design. Each stage runs hidden until its
// bound or its time limit (seconds, first argument, default 3).
//
// Then the exchanges each family's search evaluates per second on every
// case's stage-1 design (exponential model, random proposals as the
// annealing draws them), and the nanoseconds per exchange divided by v^2,
// which stay level while an exchange costs O(v^2).
//
// The spatial alpha stage leaves "debug.dat" in the working directory.
//
//   cmake -S . -B build-bench -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target spatial_stages_bench && build-bench/bench/spatial_stages_bench 3
//
// With the argument "seeds" it runs instead the ten-seed comparison of
// seed_comparison.h (ORV_BEFORE_LIBRARY: the library before the change) for
// the annealing that no longer counts neutral moves as progress:
//   ORV_BEFORE_LIBRARY=.../libOrvkit.so build-bench/bench/spatial_stages_bench seeds
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <functional>

#include "blocks/alpha_run_dialog.h"
#include "blocks/alpha_spatial_run_dialog.h"
#include "blocks/resolvable_block_run_dialog.h"
#include "blocks/spatial_block_run_dialog.h"
#include "frame/window/spatial_record_step.h"
#include "blocks/spatial_run_test_support.h"
#include "platform/runtime_random.h"
#include "resolvable_peer_bench.h"
#include "rowcol/resolvable_rowcol_run_dialog.h"
#include "rowcol/resolvable_rowcol_run_test_support.h"
#include "rowcol/spatial_rowcol_run_dialog.h"
#include "seed_comparison.h"

namespace {

using orv::bench::Clock;

enum class Family { kBlock, kAlpha, kRowColumn };

struct Case {
  Family family;
  int v, k, s, r;  // s: blocks (columns) per replicate
};

const char* Name(Family f) {
  return f == Family::kBlock ? "block" : f == Family::kAlpha ? "alpha" : "row-column";
}

constexpr double kDecay = 0.5;

double Since(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double>(end - start).count();
}

// The case's request with spatial model `type`.
DesignParameters Request(const Case& c, int type) {
  if (c.family == Family::kRowColumn) {
    DesignParameters p = orv::designtest::ResolvableRowColumnRequest(c.v, c.k, c.s, c.r);
    orv::spatialtest::SetSpatialModel(p, type, kDecay);
    return p;
  }
  return orv::spatialtest::SpatialBlockRequest(c.k, c.s, c.r, c.family == Family::kAlpha ? 2 : 3,
                                               type, kDecay);
}

// What stage 1 left: its efficiency factor, the design and (alpha) the
// generating array.
struct StageOne {
  double efficiency = 0.0;
  orv::OwnedCube<int> design;
  orv::OwnedRows<int> array;
};

template <typename Stage1>
StageOne RunStageOne(const Case& c, double seconds) {
  Stage1 window;
  window.m_DesignParameters = Request(c, 0);
  orv::designtest::PrepareHiddenRun(window, 1, seconds / 60.0);
  g_DesignResults = DesignResults{};
  window.DoModal();
  StageOne out;
  out.efficiency = g_DesignResults.EfficiencyFactors[0];
  out.design = orv::spatialtest::HeldOutputDesign();
  if (c.family == Family::kAlpha) {
    out.array.Resize(c.k, c.r);
    for (int g = 0; g < c.k; ++g)
      for (int i = 0; i < c.r; ++i) out.array[g][i] = g_AlphaGeneratingArray[g][i];
  }
  return out;
}

// Puts stage 1's design (and array) back where stage 1 leaves them.
void Hold(const StageOne& stage) {
  const bool alpha = stage.array.rowCount() > 0;
  orv::spatialtest::HoldOutputDesign(stage.design, alpha);
  for (int g = 0; alpha && g < stage.array.rowCount(); ++g)
    for (int i = 0; i < stage.array.colCount(); ++i) g_AlphaGeneratingArray[g][i] = stage.array[g][i];
}

// The spatial stage of every model on stage 1's design, a line per model.
// slot: the spatial efficiency factor's place in the results.
template <typename Spatial>
void RunSpatialStages(const Case& c, const StageOne& stage, int slot, double seconds,
                      orv::bench::TimingView& view) {
  for (int type = 0; type < 4; ++type) {
    Hold(stage);
    Spatial spatial;
    spatial.m_DesignParameters = Request(c, type);
    orv::designtest::PrepareHiddenRun(spatial, 2, seconds / 60.0);
    spatial.m_RunOptions.bShowProgress = 1;
    g_DesignResults.EfficiencyFactors[slot] = 0.0;
    view = orv::bench::TimingView{};
    view.target = 2.0;  // never reached: bestAt notes every improvement
    const Clock::time_point start = Clock::now();
    spatial.DoModal();
    const char* status = spatial.m_bOptimumFound ? "optimum"
                         : spatial.m_bDesignFound ? "time limit"
                                                  : "no design";
    std::printf("%-10s %4d %3d %3d %2d %5d  %10.6f %10.6f %10.6f %8.3f  %s\n", Name(c.family), c.v,
                c.k, c.s, c.r, type, stage.efficiency, g_DesignResults.EfficiencyFactors[slot],
                g_DesignResults.UpperBounds[slot],
                spatial.m_bDesignFound ? Since(start, view.bestAt) : -1.0, status);
    std::fflush(stdout);
  }
}

// Calls propose for about `seconds`; the calls per second.
double Rate(double seconds, const std::function<void()>& propose) {
  const Clock::time_point start = Clock::now();
  long calls = 0;
  double elapsed = 0.0;
  do {
    for (int i = 0; i < 1000; ++i) propose();
    calls += 1000;
    elapsed = Since(start, Clock::now());
  } while (elapsed < seconds);
  return calls / elapsed;
}

// Random exchanges evaluated per second by the family's search on stage 1's
// design; 0 when its start is singular.
double ExchangeRate(const Case& c, const StageOne& stage, double seconds) {
  const DesignParameters p = Request(c, 3);
  bool outOfMemory = false;
  double value = 0.0;
  Hold(stage);
  orv::Srand(444);
  switch (c.family) {
    case Family::kBlock: {
      orv::SpatialBlockSearch search(
          orv::SpatialBlockSizesOf(p),
          orv::SpatialPlotWeights::WithinBlocks(p.SpatialType, p.SpatialDecayFactor, c.k, c.s));
      orv::LoadOutputDesign(search.Layout(), c.r, c.k, c.s);
      if (!search.Start(&outOfMemory)) return 0.0;
      return Rate(seconds, [&] { search.Propose(false, &value); });
    }
    case Family::kAlpha: {
      orv::AlphaSpatialSearch search(c.k, c.s, c.r, p.SpatialType, p.SpatialDecayFactor);
      for (int g = 0; g < c.k; ++g)
        for (int i = 0; i < c.r; ++i) search.GeneratingArray()[g][i] = stage.array[g][i];
      if (!search.Evaluate()) return 0.0;
      return Rate(seconds, [&] { search.Propose(false, &value); });
    }
    case Family::kRowColumn: {
      orv::SpatialRowColumnSearch search(
          orv::SpatialRowColumnSizesOf(p),
          orv::SpatialPlotWeights::RowsByColumns(p.SpatialType, p.SpatialDecayFactor, c.k, c.s));
      orv::LoadOutputDesign(search.Layout(), c.r, c.k, c.s);
      if (!search.Start(&outOfMemory)) return 0.0;
      // A proposal applies its move; the search then takes it back.
      return Rate(seconds, [&] {
        if (search.Propose(false, &value)) search.Reject();
      });
    }
  }
  return 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "seeds") {
    orv::bench::CompareOverSeeds("spatial block 25 k=5 r=3, 3 s", "1 1\n25 5 5 0 0 3\n0 0 0\n0 0 0\n1\n1\n1\nSEED\n0 0.05 0.05\nspatial 0 0.5 0.05\n", "Spatial");
    orv::bench::CompareOverSeeds("spatial alpha 49 k=7 r=2, 1.2 s", "1 1\n49 7 7 0 0 2\n0 1 0\n0 0 0\n1\n1\n1\nSEED\n0 0.02 0.02\nspatial 1 0.5 0.02\n", "Spatial");
    orv::bench::CompareOverSeeds("spatial row-col 25 5x5 r=3, 3 s", "0 1\n25 5 5 5 5 3\n0 0 0\n0 0 0\n1\n1\n1\nSEED\n0 0.05 0.05\nspatial 3 0.5 0.05\n", "Spatial");
    return 0;
  }
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  const Case cases[] = {
      {Family::kBlock, 25, 5, 5, 3},     {Family::kBlock, 50, 5, 10, 4},
      {Family::kBlock, 100, 10, 10, 3},  {Family::kAlpha, 25, 5, 5, 2},
      {Family::kAlpha, 50, 5, 10, 4},    {Family::kAlpha, 150, 10, 15, 3},
      {Family::kRowColumn, 25, 5, 5, 3}, {Family::kRowColumn, 36, 6, 6, 3},
  };
  SetPopupsEnabled(false);
  orv::bench::TimingView view;
  orv::SetRunView(&view);
  std::printf("%-10s %4s %3s %3s %2s %5s  %10s %10s %10s %8s  %s\n", "design", "v", "k", "s", "r",
              "model", "stage 1", "spatial", "bound", "to best", "status");
  double rates[sizeof cases / sizeof cases[0]] = {};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    StageOne stage;
    switch (c.family) {
      case Family::kBlock:
        stage = RunStageOne<CRESBLOCKdlg>(c, seconds);
        RunSpatialStages<CRESSPATIALBLOCKRunDialog>(c, stage, 1, seconds, view);
        break;
      case Family::kAlpha:
        stage = RunStageOne<CRESALPHABLOCKRunDialog>(c, seconds);
        RunSpatialStages<CRESALPHASPATIALBLOCKRunDialog>(c, stage, 1, seconds, view);
        break;
      case Family::kRowColumn:
        stage = RunStageOne<CRESCONTROWCOLRunDialog>(c, seconds);
        RunSpatialStages<CRESSPATIALROWCOLRunDialog>(c, stage, 3, seconds, view);
        break;
    }
    rates[i] = ExchangeRate(c, stage, 1.0);
    ReleaseOutputDesignTables();
  }
  orv::SetRunView(nullptr);

  std::printf("\nExchanges evaluated per second (exponential model)\n");
  std::printf("%-10s %4s %3s %3s %2s  %12s %12s\n", "design", "v", "k", "s", "r", "exchanges/s",
              "ns / v^2");
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    std::printf("%-10s %4d %3d %3d %2d  %12.0f %12.4f\n", Name(c.family), c.v, c.k, c.s, c.r,
                rates[i], rates[i] > 0.0 ? 1e9 / rates[i] / (double(c.v) * c.v) : 0.0);
  }
  return 0;
}
