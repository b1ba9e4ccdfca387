#pragma once
// A hidden resolvable row-column run of v = k s treatments in r replicates
// of k rows by s columns, as the driver prepares it (stage 2 after a block
// or alpha design when stage is 2); for the tests and the benchmark.
#include "frame/run_dialog.h"

namespace orv {
namespace designtest {

inline DesignParameters ResolvableRowColumnRequest(int v, int k, int s, int r, int stage = 1,
                                                   int seed = 444) {
  DesignParameters d;
  d.DesignType = 1;
  d.Resolvable = 1;
  d.SolutionMethod = 3;
  d.TwoStage = stage == 2 ? 1 : 0;
  d.NumberTreatments = v;
  d.BlockSize = k;
  d.BlocksPerReplicate = s;
  d.Replicates = r;
  d.Replications = r;
  d.NumberOfContiguousColumns = 1;
  d.NumberOfContiguousRows = 1;
  d.NumberOfLongColumnGroups = 1;
  d.LongColumnGroupSizes[0] = r;
  d.NumberOfNestedGroups = 1;
  d.NestedGroupSizes[0] = v;
  // The defaults a request without weights gets: the row-column stratum only.
  d.WeightsRowColumn = 1.0;
  d.WeightsColumn = 0.0;
  d.WeightsRow = 0.0;
  d.Seed_annealing = seed;
  return d;
}

inline void PrepareResolvableRowColumnRun(CRunDialog& w, const DesignParameters& d, int stage,
                                          double minutes) {
  w.m_DesignParameters = d;
  w.m_nStage = stage;
  w.m_fTimeLimit = minutes;
  w.m_RunOptions.bShowProgress = 0;
}

}  // namespace designtest
}  // namespace orv
