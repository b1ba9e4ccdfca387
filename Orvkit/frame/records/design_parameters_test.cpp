/*
 * Pins the defaults of a fresh DesignParameters and the rows and blocks derived from a block size,
 * including sizes that must yield 0. The dump is not exercised.
 */
#include "frame/records/design_parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(DesignParameters, RecordDefaults) {
  const DesignParameters p;
  EXPECT_STREQ(p.DesignLogFile, "Design.log");
  EXPECT_STREQ(p.DesignLevelsInputFile, "levels.dat");
  EXPECT_EQ(p.DesignType, 1);
  EXPECT_EQ(p.NumberTreatments, 25);
  EXPECT_EQ(p.BlockSize, 5);
  EXPECT_EQ(p.BlocksPerReplicate, 5);
  EXPECT_EQ(p.Replicates, 1);
  EXPECT_EQ(p.Replications, 4);
  EXPECT_EQ(p.NumberOfLongColumnGroups, 1);
  EXPECT_EQ(p.NumberOfNestedGroups, 1);
  EXPECT_EQ(p.NumberOfFactors, 1);
  EXPECT_EQ(p.SpatialDecayFactor, 0.5);
  EXPECT_EQ(p.SpatSolMethod, 3);
  EXPECT_EQ(p.SolutionMethod, 3);
  EXPECT_EQ(p.Seed_annealing, 444);
  EXPECT_EQ(p.Seed_randomization, 1);
  EXPECT_EQ(p.RandomisedDesign, 1);
  EXPECT_EQ(p.NumberOfRandomisations, 1);
  EXPECT_EQ(p.WeightsRow, 1.0);
  EXPECT_EQ(p.WeightsColumn, 1.0);
  EXPECT_EQ(p.WeightsRowColumn, 0.1);
  EXPECT_EQ(p.WeightsMainFactorial, 1.0);
  EXPECT_EQ(p.WeightsIntFactorial, 0.25);
  // 100 is the value of MAXL, MAXG and MAXF, so the loop covers all three arrays completely.
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(p.LongColumnGroupSizes[i], 0);
    EXPECT_EQ(p.NestedGroupSizes[i], 0);
    EXPECT_EQ(p.FactorLevels[i], 0);
  }
  EXPECT_EQ(sizeof(p.Seed_annealing), 4u);
}

// Each case holds the block size, the units per location and the expected rows and blocks. For
// 1e-300 the two results part: the ceiling is 1 row, but 10 / 1e-300 exceeds int and gives 0
// blocks.
TEST(DesignParameters, PartiallyReplicatedShape) {
  struct Case {
    double u;
    int U;
    int rows, blocks;
  } cases[] = {
      {2.5, 10, 3, 4}, {2.0, 10, 2, 5}, {3.0, 18, 3, 6}, {0.0, 10, 0, 0}, {-1.0, 10, 0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 10, 0, 0},
      {std::numeric_limits<double>::infinity(), 10, 0, 0}, {1e-300, 10, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrepRowsPerBlock(c.u), c.rows) << c.u;
    EXPECT_EQ(PrepBlocksPerLocation(c.U, c.u), c.blocks) << c.u;
  }
}

}  // namespace
