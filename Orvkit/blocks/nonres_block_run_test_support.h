#pragma once
// A hidden stage-1 non-resolvable block run of v treatments in blocks of k,
// r replications, as the driver prepares it; for the tests and the benchmark.
#include "blocks/nonres_block_run_dialog.h"

namespace orv {
namespace designtest {

inline void PrepareNonResBlockRun(CNONRESBLOCKRunDialog& w, int v, int k, int r, double minutes) {
  DesignParameters& p = w.m_DesignParameters;
  p.DesignType = 0;
  p.Resolvable = 0;
  p.SolutionMethod = 3;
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

}  // namespace designtest
}  // namespace orv
