#pragma once
// Request settings every hidden run window shares, whatever the design
// family: the driver's run settings and the latinized column groups; for the
// tests and the benchmarks.
#include <vector>

#include "frame/records/design_parameters.h"
#include "frame/window/run_dialog.h"

namespace orv {
namespace designtest {

// The driver's settings of a hidden run: its stage, time limit in minutes,
// no progress lines.
inline void PrepareHiddenRun(CRunDialog& w, int stage, double minutes) {
  w.m_nStage = stage;
  w.m_fTimeLimit = minutes;
  w.m_RunOptions.bShowProgress = 0;
}

// The replicates in long column groups of the given sizes.
inline void SetLongColumnGroups(DesignParameters& p, const std::vector<int>& sizes) {
  p.NumberOfLongColumnGroups = static_cast<int>(sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) p.LongColumnGroupSizes[i] = sizes[i];
}

// Latinized columns: contiguous groups of `blocks` blocks, the replicates in
// long column groups of the given sizes.
inline void SetLatinizedColumns(DesignParameters& p, int blocks, const std::vector<int>& longSizes) {
  p.Contiguous_by_columns = 1;
  p.NumberOfContiguousColumns = blocks;
  SetLongColumnGroups(p, longSizes);
}

}  // namespace designtest
}  // namespace orv
