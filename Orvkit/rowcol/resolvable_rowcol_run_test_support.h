#pragma once
// A hidden resolvable row-column run of v = k s treatments in r replicates
// of k rows by s columns, as the driver prepares it (stage 2 after a block
// or alpha design when stage is 2); for the tests and the benchmark.
#include "frame/window/run_dialog.h"
#include "frame/window/run_test_support.h"
#include "rowcol/rowcol_run_test_support.h"

namespace orv {
namespace designtest {

inline DesignParameters ResolvableRowColumnRequest(int v, int k, int s, int r, int stage = 1,
                                                   int seed = 444) {
  // The row-column request of these sizes, its r replications as r
  // complete replicates.
  DesignParameters d = RowColumnRequest(v, k, s, r, stage, seed);
  d.Resolvable = 1;
  d.Replicates = r;
  d.NumberOfContiguousColumns = 1;
  d.NumberOfContiguousRows = 1;
  SetLongColumnGroups(d, {r});
  // The defaults a request without weights gets: the row-column stratum only.
  d.WeightsRowColumn = 1.0;
  d.WeightsColumn = 0.0;
  d.WeightsRow = 0.0;
  return d;
}

inline void PrepareResolvableRowColumnRun(CRunDialog& w, const DesignParameters& d, int stage,
                                          double minutes) {
  w.m_DesignParameters = d;
  PrepareHiddenRun(w, stage, minutes);
}

}  // namespace designtest
}  // namespace orv
