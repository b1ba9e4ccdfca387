// Non-resolvable factorial block and row-column designs (one stage, and the
// two-stage block then row-column run): the weighted efficiency factor
// reached, its bound (1) and the seconds until the best design was stored.
// Each request runs hidden until its bound or its time limit (seconds per
// stage, first argument, default 10). Weights 1 and 0.25.
//
//   cmake -S . -B build-bench -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target factorial_design_bench && build-bench/bench/factorial_design_bench 10
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "factorial/factorial_effects.h"
#include "factorial_bench_support.h"
#include "factorial/factorial_run_dialogs.h"
#include "factorial/factorial_run_test_support.h"
#include "frame/message_gate.h"
#include "frame/output_design.h"
#include "frame/shared_globals.h"
#include "platform/progress_view.h"

namespace {

using orv::benchtest::Clock;
using orv::benchtest::TimingView;

enum class Kind { kBlock, kRowColumn, kTwoStage };

struct Request {
  Kind kind;
  std::vector<int> levels;
  int rows, cols, r;
};

void Prepare(CRunDialog& w, const Request& q, int stage, double seconds) {
  orv::designtest::PrepareFactorialRun(
      w, {q.levels, q.rows, q.cols, q.r, q.kind == Kind::kRowColumn, q.kind == Kind::kTwoStage},
      stage, 444, seconds / 60.0);
  w.m_RunOptions.bShowProgress = 1;  // the timing view sees every stored design
}

const char* Name(Kind kind) {
  switch (kind) {
    case Kind::kBlock: return "block";
    case Kind::kRowColumn: return "row-column";
    case Kind::kTwoStage: return "two-stage";
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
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
  };
  SetPopupsEnabled(false);
  TimingView view;
  orv::SetRunView(&view);
  std::printf("%-10s %-9s %5s %5s %3s  %9s %6s %9s  %s\n", "kind", "levels", "rows", "cols", "r",
              "weighted", "bound", "seconds", "status");
  for (const Request& q : requests) {
    std::string levels;
    for (int l : q.levels) levels += (levels.empty() ? "" : "x") + std::to_string(l);
    g_DesignResults = DesignResults{};
    double toBest = 0.0;
    int found = 0, optimum = 0;
    const Clock::time_point start = Clock::now();
    view.last = start;
    if (q.kind == Kind::kTwoStage) {
      auto first = std::make_unique<CNONRESFACTBLOCKRunDialog>();
      Prepare(*first, q, 1, seconds);
      first->DoModal();
      found = first->m_bDesignFound;
      if (found) {
        const Clock::time_point second = Clock::now();
        view.last = second;
        auto rowColumn = std::make_unique<CNONRESFACTROWCOLRunDialog>();
        Prepare(*rowColumn, q, 2, seconds);
        rowColumn->DoModal();
        found = rowColumn->m_bDesignFound;
        optimum = rowColumn->m_bOptimumFound;
      }
    } else {
      std::unique_ptr<CFactorialRunDialog> w;
      if (q.kind == Kind::kBlock) {
        w = std::make_unique<CNONRESFACTBLOCKRunDialog>();
      } else {
        w = std::make_unique<CNONRESFACTROWCOLRunDialog>();
      }
      Prepare(*w, q, 1, seconds);
      w->DoModal();
      found = w->m_bDesignFound;
      optimum = w->m_bOptimumFound;
    }
    toBest = std::chrono::duration<double>(view.last - start).count();
    std::printf("%-10s %-9s %5d %5d %3d  %9.6f %6.3f %9.3f  %s\n", Name(q.kind), levels.c_str(),
                q.rows, q.cols, q.r, view.efficiency, orv::FactorialEffects::kBound, toBest,
                optimum ? "optimum" : (found ? "time limit" : "no design"));
    ReleaseOutputDesignTables();
  }
  orv::SetRunView(nullptr);
  return 0;
}
