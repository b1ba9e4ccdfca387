#pragma once
// A hidden stage-1 cyclic run of v treatments in blocks of k, r replications,
// as the driver prepares it; for the tests and the benchmark.
#include "blocks/cyclic_run_dialog.h"

namespace orv {
namespace designtest {

inline void PrepareCyclicRun(COrvAnnRunDialog& w, int v, int k, int r, double minutes) {
  DesignParameters& p = w.m_DesignParameters;
  p.DesignType = 0;
  p.Resolvable = 0;
  p.SolutionMethod = 1;
  p.NumberTreatments = v;
  p.BlockSize = k;
  p.Replications = r;
  p.Replicates = 1;
  p.BlocksPerReplicate = v * r / k;
  w.m_nStage = 1;
  w.m_fTimeLimit = minutes;
  w.m_RunOptions.bShowProgress = 0;
}

}  // namespace designtest
}  // namespace orv
