#pragma once
// A hidden non-resolvable row-column run of v treatments in p rows by c
// columns, r replications, as the driver prepares it (stage 2 after a block
// design when stage is 2); for the tests and the benchmark.
#include "frame/window/run_dialog.h"
#include "frame/window/run_test_support.h"

namespace orv {
namespace designtest {

// The request's parameters (stage 2: the second of two stages).
inline DesignParameters RowColumnRequest(int v, int p, int c, int r, int stage, int seed = 444) {
  DesignParameters d;
  d.DesignType = 1;
  d.Resolvable = 0;
  d.SolutionMethod = 3;
  d.TwoStage = stage == 2 ? 1 : 0;
  d.NumberTreatments = v;
  d.BlockSize = p;
  d.BlocksPerReplicate = c;
  d.Replications = r;
  d.Replicates = 1;
  d.NumberOfNestedGroups = 1;
  d.NestedGroupSizes[0] = v;
  d.Seed_annealing = seed;
  return d;
}

inline void PrepareRowColumnRun(CRunDialog& w, int v, int p, int c, int r, int stage,
                                double minutes, int seed = 444) {
  w.m_DesignParameters = RowColumnRequest(v, p, c, r, stage, seed);
  PrepareHiddenRun(w, stage, minutes);
}

}  // namespace designtest
}  // namespace orv
