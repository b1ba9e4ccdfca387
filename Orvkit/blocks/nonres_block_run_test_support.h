#pragma once
// A hidden stage-1 non-resolvable block run of v treatments in blocks of k,
// r replications, as the driver prepares it; for the tests and the benchmark.
#include "blocks/block_run_test_support.h"
#include "blocks/nonres_block_run_dialog.h"

namespace orv {
namespace designtest {

inline void PrepareNonResBlockRun(CNONRESBLOCKRunDialog& w, int v, int k, int r, double minutes) {
  PrepareBlockRun(w, 3, v, k, r, minutes);
}

}  // namespace designtest
}  // namespace orv
