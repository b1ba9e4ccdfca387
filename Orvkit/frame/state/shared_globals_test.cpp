/*
 * Checks the values that the shared globals and a default-constructed RunOptions start with.
 */
#include "frame/state/shared_globals.h"

#include <gtest/gtest.h>

#include "frame/records/run_options.h"

namespace {

TEST(SharedGlobals, LoadTimeValues) {
  EXPECT_EQ(g_NestedWeight, 10.0);
  EXPECT_EQ(g_ContiguousColumnsWeight, 0.5);
  EXPECT_EQ(g_ContiguousRowsWeight, 0.5);
  EXPECT_EQ(g_IncludeInteractions, 1);
  EXPECT_GE(sizeof g_MessageBuffer, 512u);
  EXPECT_EQ(sizeof g_LongRowGroupSizes / sizeof g_LongRowGroupSizes[0], 100u);

  // The flags are raised to 1 first, so the zero sum shows that constructing a SearchParameters
  // clears these globals as a side effect.
  g_UnequalBlocks = g_DualDesign = g_DesignCut = 1;
  SearchParameters reset;
  EXPECT_EQ(g_UnequalBlocks + g_DualDesign + g_DesignCut, 0);
}

TEST(SharedGlobals, RunOptionDefaults) {
  const RunOptions o;
  EXPECT_EQ(o.bInteractiveMode, 0);
  EXPECT_EQ(o.bShowProgress, 1);
  EXPECT_EQ(o.fTimeStage1, 2.0);
  EXPECT_EQ(o.fTimeStage2, 2.0);
  EXPECT_EQ(o.fTimeSpatial, 2.0);
}

}  // namespace
