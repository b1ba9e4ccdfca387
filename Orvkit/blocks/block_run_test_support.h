#pragma once
// Hidden stage-1 runs of non-resolvable block designs as the driver prepares
// them, and the design they leave; for the tests and the benchmarks.
#include "blocks/block_design_test_support.h"
#include "frame/run_dialog.h"
#include "frame/shared_globals.h"

namespace orv {
namespace designtest {

// v treatments in v r / k blocks of k, r replications, by the given method
// (1 cyclic, 3 general), within the time limit in minutes.
inline void PrepareBlockRun(CRunDialog& w, int solutionMethod, int v, int k, int r,
                            double minutes) {
  DesignParameters& p = w.m_DesignParameters;
  p.DesignType = 0;
  p.Resolvable = 0;
  p.SolutionMethod = solutionMethod;
  p.NumberTreatments = v;
  p.BlockSize = k;
  p.Replications = r;
  p.Replicates = 1;
  p.BlocksPerReplicate = v * r / k;
  p.NumberOfNestedGroups = 1;
  p.NestedGroupSizes[0] = v;
  w.m_nStage = 1;
  w.m_fTimeLimit = minutes;
  w.m_RunOptions.bShowProgress = 0;
}

// The design left in replicate 0 of the shared output design.
inline Table OutputReplicateZero(const DesignParameters& p) {
  Table t(p.BlockSize, std::vector<int>(p.BlocksPerReplicate));
  for (int j = 0; j < p.BlockSize; ++j)
    for (int c = 0; c < p.BlocksPerReplicate; ++c) t[j][c] = g_OutputDesign[0][j][c];
  return t;
}

}  // namespace designtest
}  // namespace orv
