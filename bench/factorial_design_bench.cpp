// Factorial block and row-column designs, non-resolvable and resolvable (one
// stage, and the two-stage block then row-column run; resolvable ones also
// with latinized columns or rows): the weighted efficiency factor reached,
// its bound (1) and the seconds until the best design was stored.
// Each request runs hidden until its bound or its time limit (seconds per
// stage, first argument, default 10). Weights 1 and 0.25.
//
//   cmake -S . -B build-bench -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target factorial_design_bench && build-bench/bench/factorial_design_bench 10
//
// With the argument "seeds" it runs instead the ten-seed comparison of
// seed_comparison.h (ORV_BEFORE_LIBRARY: the library before the change) for
// the annealing that no longer counts neutral moves as progress:
//   ORV_BEFORE_LIBRARY=.../libOrvkit.so build-bench/bench/factorial_design_bench seeds
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "factorial/factorial_effects.h"
#include "factorial/factorial_run_dialogs.h"
#include "factorial/factorial_run_test_support.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "platform/progress_view.h"
#include "seed_comparison.h"

namespace {

using orv::bench::Clock;
using orv::bench::TimingView;

// Runs a fixed table of factorial requests one after another through hidden dialogs and prints one
// result line for each. For each request, main picks the dialog class with Window, fills it with
// Prepare and calls DoModal; a two-stage request does this twice, block dialog first. Found and
// optimum flags come back from the dialog, while the time and efficiency are read from one view
// registered for the whole loop. The dialogs also share global results, which are cleared before
// each request, and output tables, which are released after it.
enum class Kind { kBlock, kRowColumn, kTwoStage };

// In the table in main, rows * cols covers the whole design when it is not resolvable, but one
// replicate when it is. For 3x4 levels (12 treatments) and r = 3 that gives 4 x 9 = 36 = 12 * 3
// plots in the first form and 3 x 4 = 12 in the second.
struct Request {
  Kind kind;
  std::vector<int> levels;
  int rows, cols, r;
  bool resolvable = false;
  orv::designtest::ResolvableGroups groups = {};
};

// The limit is passed on in minutes, so 10 s becomes 0.1667. Each stage gets the full limit, not a
// share of it.
void Prepare(CRunDialog& w, const Request& q, int stage, double seconds) {
  // At most one of the two flags is true, and both are false for a plain block request. The two
  // stages of a two-stage request get the same run description; only the stage number and the
  // dialog class differ.
  const orv::designtest::FactorialRun run{q.levels, q.rows, q.cols, q.r,
                                          q.kind == Kind::kRowColumn, q.kind == Kind::kTwoStage};
  if (q.resolvable) {
    orv::designtest::PrepareResolvableFactorialRun(w, run, q.groups, stage, 444, seconds / 60.0);
  } else {
    orv::designtest::PrepareFactorialRun(w, run, stage, 444, seconds / 60.0);
  }
  w.m_RunOptions.bShowProgress = 1;  // the timing view sees every stored design
}

// The caller passes rowColumn because the kind alone cannot decide it: a two-stage request needs
// the block window first and the row-column window after it.
std::unique_ptr<CFactorialRunDialog> Window(const Request& q, bool rowColumn) {
  if (q.resolvable) {
    if (rowColumn) return std::make_unique<CRESFACTROWCOLRunDialog>();
    return std::make_unique<CRESFACTBLOCKRunDialog>();
  }
  if (rowColumn) return std::make_unique<CNONRESFACTROWCOLRunDialog>();
  return std::make_unique<CNONRESFACTBLOCKRunDialog>();
}

// Builds the first column of the output, for example "res block lat-c2" for a resolvable block
// request latinized by columns in groups of 2.
std::string Name(const Request& q) {
  std::string name = q.resolvable ? "res " : "";
  switch (q.kind) {
    case Kind::kBlock: name += "block"; break;
    case Kind::kRowColumn: name += "row-column"; break;
    case Kind::kTwoStage: name += "two-stage"; break;
  }
  if (q.groups.byColumns) name += " lat-c" + std::to_string(q.groups.ncc);
  if (q.groups.byRows) name += " lat-r" + std::to_string(q.groups.ncr);
  return name;
}

// A resolvable request, latinized by columns in groups of ncc (0: not) and
// by rows in groups of ncr (0: not).
Request Resolvable(Kind kind, std::vector<int> levels, int rows, int cols, int r, int ncc = 0,
                   int ncr = 0) {
  Request q{kind, std::move(levels), rows, cols, r};
  q.resolvable = true;
  q.groups.byColumns = ncc > 0;
  // The count falls back to 1 when this direction is off. Name tests the flag, not the count, so
  // that 1 is not printed.
  q.groups.ncc = ncc > 0 ? ncc : 1;
  q.groups.byRows = ncr > 0;
  q.groups.ncr = ncr > 0 ? ncr : 1;
  return q;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "seeds") {
    // The label's time has to agree with the limits in the request text, which are in minutes:
    // 0.05 is 3 s here, and 0.02 is the 1.2 s of other calls.
    orv::bench::CompareOverSeeds("block 2x3x4 k=6 b=8 r=2, 3 s", "1 0\n24 8 6 0 0 2\n0 0 0\n0 0 0\n1\n3 2 3 4\n1\nSEED\n0 0.05 0.05\nweights 1 0.1 0.1 1 0.25\n", "factorial");
    orv::bench::CompareOverSeeds("row-column 2x2x2, 1.2 s", "0 0\n4 4 2 2 4 2\n0 0 0\n0 0 0\n1\n2 2 2\n1\nSEED\n0 0.02 0.02\nweights 1 0.1 0.1 1 0.25\n", "factorial");
    orv::bench::CompareOverSeeds("resolvable 2x3x4 k=6 r=3, 3 s", "1 1\n24 4 6 0 0 3\n0 0 0\n0 0 0\n1\n3 2 3 4\n1\nSEED\n0 0.05 0.05\nweights 1 0.1 0.1 1 0.25\n", "factorial");
    orv::bench::CompareOverSeeds("latinized 2x3x4 k=6 r=4, 1.2 s", "1 1\n24 4 6 0 0 4\n0 0 0\n2 0 0\n1\n3 2 3 4\n1\nSEED\n0 0.02 0.02\nweights 1 0.1 0.1 1 0.25\n", "factorial");
    orv::bench::CompareOverSeeds("res. row-col 2x2x3 3x4 r=3, 3 s", "0 1\n12 4 3 3 4 3\n0 0 0\n0 0 0\n1\n3 2 2 3\n1\nSEED\n0 0.05 0.05\nweights 1 0.1 0.1 1 0.25\n", "factorial");
    return 0;
  }
  // A two-stage request can use this limit twice, so about 20 s at the default.
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const Request requests[] = {
      {Kind::kBlock, {2, 2}, 2, 4, 2},          {Kind::kBlock, {2, 3}, 3, 4, 2},
      {Kind::kBlock, {3, 4}, 4, 9, 3},          {Kind::kBlock, {2, 2, 2, 2}, 4, 12, 3},
      {Kind::kBlock, {4, 5}, 4, 15, 3},         {Kind::kBlock, {2, 3, 4}, 6, 12, 3},
      {Kind::kBlock, {7, 7}, 7, 14, 2},         {Kind::kBlock, {4, 5, 5}, 10, 20, 2},
      {Kind::kBlock, {10, 10}, 10, 30, 3},      {Kind::kRowColumn, {2, 2}, 2, 4, 2},
      {Kind::kRowColumn, {2, 3}, 3, 4, 2},      {Kind::kRowColumn, {3, 4}, 4, 9, 3},
      {Kind::kRowColumn, {5, 5}, 5, 10, 2},     {Kind::kRowColumn, {2, 3, 4}, 6, 8, 2},
      {Kind::kRowColumn, {10, 10}, 10, 20, 2},  {Kind::kTwoStage, {3, 4}, 4, 9, 3},
      {Kind::kTwoStage, {5, 5}, 5, 10, 2},      {Kind::kTwoStage, {10, 10}, 10, 20, 2},
      Resolvable(Kind::kBlock, {2, 2}, 2, 2, 2),
      Resolvable(Kind::kBlock, {2, 3}, 3, 2, 3),
      Resolvable(Kind::kBlock, {2, 3}, 2, 3, 3, 2),
      Resolvable(Kind::kBlock, {3, 4}, 3, 4, 3),
      Resolvable(Kind::kBlock, {3, 4}, 3, 4, 3, 2),
      Resolvable(Kind::kBlock, {2, 2, 2, 2}, 4, 4, 3, 2),
      Resolvable(Kind::kBlock, {5, 5}, 5, 5, 3),
      Resolvable(Kind::kBlock, {4, 3, 4}, 6, 8, 2, 2),
      Resolvable(Kind::kBlock, {10, 10}, 10, 10, 3),
      Resolvable(Kind::kBlock, {10, 10}, 10, 10, 3, 5),
      Resolvable(Kind::kRowColumn, {3, 3}, 3, 3, 2),
      Resolvable(Kind::kRowColumn, {3, 4}, 3, 4, 3, 2),
      Resolvable(Kind::kRowColumn, {3, 4}, 4, 3, 3, 0, 2),
      Resolvable(Kind::kRowColumn, {5, 5}, 5, 5, 2),
      Resolvable(Kind::kRowColumn, {4, 3, 4}, 6, 8, 2, 2),
      Resolvable(Kind::kRowColumn, {10, 10}, 10, 10, 2),
      Resolvable(Kind::kTwoStage, {3, 4}, 3, 4, 3, 2),
      Resolvable(Kind::kTwoStage, {5, 5}, 5, 5, 2),
      Resolvable(Kind::kTwoStage, {10, 10}, 10, 10, 2, 5),
  };
  SetPopupsEnabled(false);
  TimingView view;
  orv::SetRunView(&view);
  std::printf("%-26s %-9s %5s %5s %3s  %9s %6s %9s  %s\n", "kind", "levels", "rows", "cols", "r",
              "weighted", "bound", "seconds", "status");
  for (const Request& q : requests) {
    std::string levels;
    for (int l : q.levels) levels += (levels.empty() ? "" : "x") + std::to_string(l);
    // Cleared once per request and not between stages, so the second stage starts from the globals
    // the first one left.
    g_DesignResults = DesignResults{};
    double toBest = 0.0;
    int found = 0, optimum = 0;
    const Clock::time_point start = Clock::now();
    // With this starting value, a run that shows no progress line reports 0 seconds.
    view.last = start;
    if (q.kind == Kind::kTwoStage) {
      std::unique_ptr<CFactorialRunDialog> first = Window(q, false);
      Prepare(*first, q, 1, seconds);
      first->DoModal();
      found = first->m_bDesignFound;
      // The second stage runs only if the first found a design. Its flags then replace the first
      // stage's, so "optimum" speaks for the row-column stage alone.
      if (found) {
        const Clock::time_point second = Clock::now();
        // Drops the time of the first stage's last line. The seconds are still counted from start:
        // a first stage of 10 s and a best row-column design 3 s into the second give about 13.
        view.last = second;
        std::unique_ptr<CFactorialRunDialog> rowColumn = Window(q, true);
        Prepare(*rowColumn, q, 2, seconds);
        rowColumn->DoModal();
        found = rowColumn->m_bDesignFound;
        optimum = rowColumn->m_bOptimumFound;
      }
    } else {
      std::unique_ptr<CFactorialRunDialog> w = Window(q, q.kind == Kind::kRowColumn);
      Prepare(*w, q, 1, seconds);
      w->DoModal();
      found = w->m_bDesignFound;
      optimum = w->m_bOptimumFound;
    }
    toBest = std::chrono::duration<double>(view.last - start).count();
    // Optimum is tested before found, so "time limit" means a design was found without the optimum
    // flag. The temporary string from Name lives until the call ends, which keeps its c_str()
    // valid.
    std::printf("%-26s %-9s %5d %5d %3d  %9.6f %6.3f %9.3f  %s\n", Name(q).c_str(), levels.c_str(),
                q.rows, q.cols, q.r, view.efficiency, orv::FactorialEffects::kBound, toBest,
                optimum ? "optimum" : (found ? "time limit" : "no design"));
    ReleaseOutputDesignTables();
  }
  // The view is a local of main, so its pointer is withdrawn before the object goes away.
  orv::SetRunView(nullptr);
  return 0;
}
