#pragma once
// Hidden stage-1 runs of non-resolvable block designs as the driver prepares
// them, and the design they leave; for the tests and the benchmarks.
#include <gtest/gtest.h>

#include <memory>

#include "frame/numeric/block_design_test_support.h"
#include "frame/records/design_results.h"
#include "frame/state/message_gate.h"
#include "frame/window/hidden_run_test.h"
#include "frame/state/output_design.h"
#include "platform/test_hooks.h"
#include "frame/window/run_dialog.h"
#include "frame/window/run_test_support.h"
#include "frame/state/shared_globals.h"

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
  PrepareHiddenRun(w, 1, minutes);
}

// v treatments in blocks of k, r replications.
struct BlockSizes {
  int v, k, r;
};

// A test fixture that runs hidden stage-1 windows of one block-design class by
// one solution method: message boxes off, fresh results, the shared output
// design freed after each test.
template <typename Window, int kSolutionMethod>
class BlockRunTest : public HiddenRunTest {
 protected:
  // q.v treatments in blocks of q.k, q.r replications, a two-minute limit.
  Window& Make(BlockSizes q, int seed = 444) {
    window_ = std::make_unique<Window>();
    PrepareBlockRun(*window_, kSolutionMethod, q.v, q.k, q.r, 2.0);
    window_->m_DesignParameters.Seed_annealing = seed;
    return *window_;
  }

  TestHooks hooks;
  std::unique_ptr<Window> window_;
};

// The design left in replicate 0 of the shared output design.
inline Table OutputReplicateZero(const DesignParameters& p) {
  Table t(p.BlockSize, std::vector<int>(p.BlocksPerReplicate));
  for (int j = 0; j < p.BlockSize; ++j)
    for (int c = 0; c < p.BlocksPerReplicate; ++c) t[j][c] = g_OutputDesign[0][j][c];
  return t;
}

}  // namespace designtest
}  // namespace orv
