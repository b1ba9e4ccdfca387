#pragma once
// What a statistician checks of a block design a run recorded, for the run
// window tests: every treatment replicated r times, the efficiency factor in
// the results recomputed from the design, never above its bound.
#include <gtest/gtest.h>

#include "frame/numeric/block_design_test_support.h"
#include "frame/state/shared_globals.h"

namespace orv {
namespace designtest {

inline void ExpectSoundDesign(const DesignParameters& p, const Table& design) {
  for (int reps : Replications(p.NumberTreatments, design)) EXPECT_EQ(reps, p.Replications);
  EXPECT_NEAR(g_DesignResults.EfficiencyFactors[0], DenseEfficiencyFactor(p.NumberTreatments, design),
              1e-9);
  EXPECT_LE(g_DesignResults.EfficiencyFactors[0], g_DesignResults.UpperBounds[0] + 1e-9);
}

}  // namespace designtest
}  // namespace orv
