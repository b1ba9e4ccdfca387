#pragma once
// A hidden stage-1 cyclic run of v treatments in blocks of k, r replications,
// as the driver prepares it; for the tests and the benchmark.
#include "blocks/block_run_test_support.h"
#include "blocks/cyclic_run_dialog.h"

namespace orv {
namespace designtest {

inline void PrepareCyclicRun(COrvAnnRunDialog& w, int v, int k, int r, double minutes) {
  PrepareBlockRun(w, 1, v, k, r, minutes);
}

}  // namespace designtest
}  // namespace orv
