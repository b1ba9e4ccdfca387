#include "blocks/spatial_block_run_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "blocks/resolvable_block_run_dialog.h"
#include "blocks/resolvable_run_test_support.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "blocks/spatial_run_test_support.h"
#include "frame/numeric/spatial_test_support.h"
#include "platform/run_window_ids.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

using designtest::Table;

// The spatial stage after a resolvable block design: the stage-1 design (a
// random resolvable layout here) in g_OutputDesign, then the window of stage
// 2.
class SpatialBlockRun : public spatialtest::SpatialRunTest {
 protected:
  // Draws a connected stage-1 design (seed 1) and runs the stage on it.
  CRESSPATIALBLOCKRunDialog& Run(int k, int b, int R, int type, double rho, int seed = 444,
                                 double minutes = 0.05) {
    Srand(1);
    // The linear model of pairs sees no neighbours: every layout is singular.
    const bool identity = type == 0 && k == 2;
    return Run(identity ? spatialtest::RandomResolvableLayout(k, b, R)
                        : spatialtest::RandomConnectedLayout(k, b, R, spatialtest::Model(type, k, rho),
                                                             spatialtest::Identity(b)),
               type, rho, seed, minutes);
  }

  CRESSPATIALBLOCKRunDialog& Run(OwnedCube<int> stage1, int type, double rho, int seed = 444,
                                 double minutes = 0.05) {
    stage1_ = std::move(stage1);
    EXPECT_TRUE(spatialtest::HoldOutputDesign(stage1_, true));
    const int R = stage1_.planeCount(), k = stage1_.rowCount(), b = stage1_.colCount();
    return RunStage<CRESSPATIALBLOCKRunDialog>(
        spatialtest::SpatialBlockRequest(k, b, R, 3, type, rho, seed), 2, minutes);
  }

  // The blocks of a layout, [replicate][position][block].
  static Table Blocks(int k, int b, int R, const std::function<int(int, int, int)>& at) {
    Table blocks;
    for (int q = 0; q < R; ++q)
      for (int j = 0; j < b; ++j) {
        blocks.emplace_back();
        for (int i = 0; i < k; ++i) blocks.back().push_back(at(q, i, j));
      }
    return blocks;
  }

  OwnedCube<int> stage1_;
};

// What a statistician checks: every block keeps its treatments (so the block
// efficiency factor and the concurrences are stage 1's), the stored spatial
// efficiency factor is the one recomputed from the delivered design, never
// above its bound, and better than or equal to the start's.
TEST_F(SpatialBlockRun, DeliversTheRearrangedDesignWithItsEfficiency) {
  struct Case {
    int k, b, R, type;
    double rho;
  };
  const Case cases[] = {{3, 4, 2, 0, 0.5}, {4, 4, 3, 1, 0.5}, {2, 5, 3, 2, 0.5}, {5, 3, 2, 3, 0.3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("k=" + std::to_string(c.k) + " type " + std::to_string(c.type));
    CRESSPATIALBLOCKRunDialog& w = Run(c.k, c.b, c.R, c.type, c.rho);
    const int v = c.k * c.b;
    ASSERT_EQ(w.m_bDesignFound, 1);
    EXPECT_EQ(w.m_bRunning, 0);
    auto sorted = [](Table t) {
      for (auto& block : t) std::sort(block.begin(), block.end());
      return t;
    };
    const Table before = Blocks(c.k, c.b, c.R, [&](int q, int i, int j) { return stage1_[q][i][j]; });
    const Table after =
        Blocks(c.k, c.b, c.R, [&](int q, int i, int j) { return g_OutputDesign[q][i][j]; });
    EXPECT_EQ(sorted(after), sorted(before));
    EXPECT_NEAR(designtest::BlocksEfficiencyFactor(v, after),
                designtest::BlocksEfficiencyFactor(v, before), 1e-12);

    const auto MR = spatialtest::Model(c.type, c.k, c.rho);
    const auto MC = spatialtest::Identity(c.b);
    const double delivered = spatialtest::Efficiency(v, c.R, spatialtest::HeldOutputDesign(), MR, MC);
    const double start = spatialtest::Efficiency(v, c.R, stage1_, MR, MC);
    const double bound = v * (c.k - [&] {
      double t = 0.0;
      for (int i = 0; i < c.k; ++i) t += MR[i][i];
      return t;
    }()) / (c.k * (v - 1.0));
    EXPECT_NEAR(g_DesignResults.EfficiencyFactors[1], delivered, 1e-9);
    EXPECT_NEAR(g_DesignResults.UpperBounds[1], bound, 1e-12);
    EXPECT_LE(delivered, bound + 1e-9);
    EXPECT_GE(delivered, start - 1e-9);
    EXPECT_EQ(g_ConcurrenceTableSize, c.R + 1);
    EXPECT_EQ(hooks.view.title, "Spatial Block design [" + std::to_string(v) + "," +
                                    std::to_string(c.k) + "," + std::to_string(c.R) + "]");
  }
}

TEST_F(SpatialBlockRun, SameSeedSameDesign) {
  Run(4, 4, 3, 0, 0.5, 77);
  const OwnedCube<int> first = spatialtest::HeldOutputDesign();
  const double efficiency = g_DesignResults.EfficiencyFactors[1];
  Run(4, 4, 3, 0, 0.5, 77);
  const OwnedCube<int> second = spatialtest::HeldOutputDesign();
  for (int q = 0; q < 3; ++q)
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_EQ(first[q][i][j], second[q][i][j]);
  EXPECT_EQ(g_DesignResults.EfficiencyFactors[1], efficiency);
}

// The linear model on blocks of two plots is the identity: C = 0 whatever
// the arrangement, so the stage ends at once without a design (no loop of
// exchanges that could never end).
TEST_F(SpatialBlockRun, SingularStartEndsAtOnce) {
  CRESSPATIALBLOCKRunDialog& w = Run(2, 5, 3, 0, 0.5);
  EXPECT_EQ(w.m_bDesignFound, 0);
  EXPECT_EQ(w.m_bRunning, 0);
  EXPECT_EQ(events_.Pumps(), 1);  // the bound's display only: no exchange was tried
}

// The three parallel classes of pairs of four treatments form a balanced
// design; with exchangeable plot weights (the integer model on pairs) its
// spatial efficiency factor is its block efficiency, 2/3, the bound: the
// stage records the start and stops at the optimum.
TEST_F(SpatialBlockRun, StopsAtTheBound) {
  OwnedCube<int> lattice(3, 2, 2);
  const int classes[3][2][2] = {{{0, 2}, {1, 3}}, {{0, 1}, {2, 3}}, {{0, 1}, {3, 2}}};
  for (int q = 0; q < 3; ++q)
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) lattice[q][i][j] = classes[q][i][j];
  CRESSPATIALBLOCKRunDialog& w = Run(std::move(lattice), 1, 0.5);
  EXPECT_NEAR(g_DesignResults.EfficiencyFactors[1], 2.0 / 3.0, 1e-12);
  EXPECT_NEAR(g_DesignResults.UpperBounds[1], 2.0 / 3.0, 1e-12);
  EXPECT_EQ(w.m_bOptimumFound, 1);
  EXPECT_EQ(w.m_bDesignFound, 1);
  EXPECT_EQ(hooks.view.Item(IDC_STATUS), "Optimum");
}

// After the resolvable block stage itself, under every model.
TEST_F(SpatialBlockRun, AfterTheBlockStageTheBlockLineStays) {
  for (int type = 0; type < 4; ++type) {
    SCOPED_TRACE("type " + std::to_string(type));
    ExpectTheBlockLineKept<CRESBLOCKdlg, CRESSPATIALBLOCKRunDialog>(
        spatialtest::SpatialBlockRequest(4, 5, 3, 3, type, 0.5), 0.02);
  }
}

TEST(SpatialBlockTables, ConcurrenceTableSize) {
  EXPECT_EQ(ReplicateConcurrenceTableSize(3), 4);
  EXPECT_EQ(ReplicateConcurrenceTableSize(198), 199);
  EXPECT_EQ(ReplicateConcurrenceTableSize(199), 200);
  EXPECT_EQ(ReplicateConcurrenceTableSize(1000), 200);
}

// The start-up inverse of 400 treatments (20 blocks of 20, 2 replicates) is
// polled: the 6-second limit or a Stop ends the stage inside it.
TEST_F(SpatialBlockRun, StartUpInverseStopsAtTheLimitOrStop) {
  ExpectStartUpStoppedByTheLimitOrStop<CRESSPATIALBLOCKRunDialog>(
      spatialtest::SpatialBlockRequest(20, 20, 2, 3, 1, 0.5), [] {
        Srand(1);
        ASSERT_TRUE(spatialtest::HoldOutputDesign(spatialtest::RandomResolvableLayout(20, 20, 2), true));
      });
}

}  // namespace
}  // namespace orv
