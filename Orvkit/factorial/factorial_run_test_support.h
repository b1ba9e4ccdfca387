#pragma once
// A hidden factorial run (block, row-column, or a stage of the two-stage
// block then row-column run; non-resolvable, or resolvable with its
// contiguous groups) as the driver prepares it, weights 1 and 0.25; for the
// tests and the benchmark.
#include <functional>
#include <utility>
#include <vector>

#include "factorial/factorial_run_dialogs.h"
#include "frame/window/run_dialog.h"
#include "frame/window/run_test_support.h"
#include "frame/state/shared_globals.h"
#include "platform/events.h"

namespace orv {
namespace designtest {

// Scripted events that also run a probe at every pump (the clock, the title).
class ProbedEvents : public ScriptedEvents {
 public:
  std::function<void()> probe;
  void BeginPump() override {
    ScriptedEvents::BeginPump();
    if (probe) probe();
  }
};

struct FactorialRun {
  std::vector<int> levels;
  int rows = 0;  // plots per block, or rows
  int cols = 0;  // blocks, or columns
  int r = 0;
  bool rowColumn = false;
  bool twoStage = false;
};

// The groups of a resolvable run: contiguous column groups of ncc and row
// groups of ncr over the long column groups (empty: one of r replicates).
struct ResolvableGroups {
  bool byColumns = false;
  bool byRows = false;
  int ncc = 1;
  int ncr = 1;
  std::vector<int> longSizes;
};

// The factors of a factorial request, their product the treatments;
// weights 1 and 0.25.
inline void SetFactorialTreatments(DesignParameters& p, const std::vector<int>& levels) {
  p.Factorial = 1;
  p.NumberOfFactors = static_cast<int>(levels.size());
  int v = 1;
  for (size_t i = 0; i < levels.size(); ++i) v *= (p.FactorLevels[i] = levels[i]);
  p.NumberTreatments = v;
  p.WeightsMainFactorial = 1.0;
  p.WeightsIntFactorial = 0.25;
}

inline void PrepareFactorialRun(CRunDialog& w, const FactorialRun& q, int stage, int seed,
                                double minutes) {
  DesignParameters& p = w.m_DesignParameters;
  SetFactorialTreatments(p, q.levels);
  p.DesignType = q.rowColumn || q.twoStage ? 1 : 0;
  p.TwoStage = q.twoStage ? 1 : 0;
  p.Resolvable = 0;
  p.SolutionMethod = 3;
  p.BlockSize = q.rows;
  p.BlocksPerReplicate = q.cols;
  p.Replications = q.r;
  p.Replicates = q.r;
  p.Seed_annealing = seed;
  PrepareHiddenRun(w, stage, minutes);
}

// The same run, resolvable: r replicates, each a complete set.
inline void PrepareResolvableFactorialRun(CRunDialog& w, const FactorialRun& q,
                                          const ResolvableGroups& g, int stage, int seed,
                                          double minutes) {
  PrepareFactorialRun(w, q, stage, seed, minutes);
  DesignParameters& p = w.m_DesignParameters;
  p.Resolvable = 1;
  p.Contiguous_by_columns = g.byColumns ? 1 : 0;
  p.Contiguous_by_rows = g.byRows ? 1 : 0;
  p.NumberOfContiguousColumns = g.ncc;
  p.NumberOfContiguousRows = g.ncr;
  SetLongColumnGroups(p, g.longSizes.empty() ? std::vector<int>{q.r} : g.longSizes);
}

// A hidden factorial alpha run as the driver prepares it: levels in r
// replicates of s blocks of k, latinized in groups of ncc blocks when ncc
// is above 1; weights 1 and 0.25.
struct FactorialAlphaRun {
  std::vector<int> levels;
  int k = 0, s = 0, r = 0;
  int ncc = 1;
};

inline void PrepareFactorialAlphaRun(CRunDialog& w, const FactorialAlphaRun& q, int seed,
                                     double minutes) {
  PrepareFactorialRun(w, {q.levels, q.k, q.s, q.r}, 1, seed, minutes);
  DesignParameters& p = w.m_DesignParameters;
  p.Resolvable = 1;
  p.SolutionMethod = 2;
  SetLongColumnGroups(p, {q.r});
  p.Contiguous_by_columns = q.ncc > 1 ? 1 : 0;
  p.NumberOfContiguousColumns = q.ncc;
}

// What a finished run left, for same-seed comparisons: the first `reps`
// replicates of g_OutputDesign cell by cell, and the window's recorded scores.
inline std::pair<std::vector<int>, std::vector<double>> RunOutcome(const CFactorialRunDialog& w,
                                                                   int reps) {
  const DesignParameters& p = w.m_DesignParameters;
  std::vector<int> cells;
  for (int i = 0; i < reps; ++i)
    for (int a = 0; a < p.BlockSize; ++a)
      for (int j = 0; j < p.BlocksPerReplicate; ++j) cells.push_back(g_OutputDesign[i][a][j]);
  return {cells, w.m_RecordedScores};
}

}  // namespace designtest
}  // namespace orv
