#include "blocks/unequal_block_run_dialog.h"

#include <gtest/gtest.h>

#include <memory>

#include "blocks/resolvable_run_test_support.h"
#include "frame/state/message_gate.h"
#include "frame/numeric/upper_bounds.h"
#include "platform/run_window_ids.h"
#include "platform/test_hooks.h"

namespace {

using orv::designtest::Table;

class UnequalBlockRunTest : public orv::designtest::ResolvableRunFixture<CRESUNEQUALBLOCKRunDialog> {
 protected:
  CRESUNEQUALBLOCKRunDialog& Run(int v, int k, int r, double minutes = 0.5, int seed = 444) {
    return ResolvableRunFixture::Run(v, k, r, minutes, seed);
  }

  // Also the fillers v, v + 1, ... fixed at the last position of blocks
  // (i + j) mod b'.
  void ExpectSoundDesign(int v, int k, int r) {
    const int b = v / k + 1, nshort = b * k - v;
    std::vector<Table> reps = ResolvableRunFixture::ExpectSoundDesign(v, k, r, b);
    for (int i = 0; i < r; ++i)
      for (int j = 0; j < nshort; ++j) EXPECT_EQ(reps[i][(i + j) % b][k - 1], v + j);
  }
};

// Exhaustive optima for the fixed short-block positions: (5,3,2) and
// (7,4,2) reach the bound; (10,4,2) has its best design 35/51 below the
// bound 0.6870747 and runs to its time limit.
TEST_F(UnequalBlockRunTest, KnownOptima) {
  struct Case {
    int v, k, r;
    double best, bound;
    bool optimum;
  };
  const Case cases[] = {
      {5, 3, 2, 0.6542056, 0.6542056, true},
      {7, 4, 2, 0.7394366, 0.7394366, true},
      {10, 4, 2, 35.0 / 51.0, 0.6870747, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.v) + "," + std::to_string(c.k) + "," + std::to_string(c.r));
    SetUp();
    const int start = hooks.clock.Now();
    CRESUNEQUALBLOCKRunDialog& w = Run(c.v, c.k, c.r);
    EXPECT_EQ(w.m_bDesignFound, 1);
    EXPECT_EQ(w.m_bOptimumFound, c.optimum ? 1 : 0);
    EXPECT_EQ(w.GetDlgItemText(orv::IDC_STATUS), c.optimum ? "Optimum" : "Running");
    if (!c.optimum) {
      EXPECT_GT(hooks.clock.Now() - start, 30);  // ended by its time limit
    }
    EXPECT_NEAR(g_DesignResults.EfficiencyFactors[0], c.best, 1e-7);
    EXPECT_NEAR(g_DesignResults.UpperBounds[0], c.bound, 1e-7);
    EXPECT_EQ(w.m_DesignParameters.BlocksPerReplicate, c.v / c.k + 1);
    EXPECT_EQ(g_PlotsPerReplicate, (c.v / c.k + 1) * c.k);
    EXPECT_EQ(w.GetWindowText(), "Unequal Block design [" + std::to_string(c.v) + "," +
                                     std::to_string(c.k) + "," + std::to_string(c.r) + "]");
    ExpectSoundDesign(c.v, c.k, c.r);
    TearDown();
  }
}

TEST_F(UnequalBlockRunTest, SameSeedSameDesign) {
  std::vector<Table> first;
  for (int round = 0; round < 2; ++round) {
    SetUp();
    Run(11, 4, 3, 0.05);
    std::vector<Table> design = orv::designtest::OutputReplicates(3, 4, 3);
    if (round == 0) first = design;
    else EXPECT_EQ(design, first);
    TearDown();
  }
}

// A Stop before the connected start is recorded leaves no design.
TEST_F(UnequalBlockRunTest, StopBeforeTheFirstRecordLeavesNoDesign) {
  events_.At(1, {orv::RunEventKind::Stop});
  CRESUNEQUALBLOCKRunDialog& w = Run(10, 4, 2);
  EXPECT_EQ(w.m_bDesignFound, 0);
  EXPECT_EQ(w.m_bRunning, 0);
}

// With nested groups the optimum is never reported (the run meets its time
// limit), the fillers stay out of the nested counts and the design is sound.
TEST_F(UnequalBlockRunTest, NestedGroupsNeverReportTheOptimum) {
  configure_ = [](DesignParameters& p) {
    p.Nested = 1;
    p.NumberOfNestedGroups = 2;
    p.NestedGroupSizes[0] = 2;
    p.NestedGroupSizes[1] = 3;
  };
  CRESUNEQUALBLOCKRunDialog& w = Run(5, 3, 2, 0.1);
  EXPECT_EQ(w.m_bDesignFound, 1);
  EXPECT_EQ(w.m_bOptimumFound, 0);
  ExpectSoundDesign(5, 3, 2);
}

// Long groups whose sizes sum to r but are no group sizes end the stage
// with its reason, before any layout is built.
TEST_F(UnequalBlockRunTest, UnusableLongGroupsAreRefused) {
  SetPopupsEnabled(true);
  configure_ = [](DesignParameters& p) {
    p.Contiguous_by_columns = 1;
    p.NumberOfContiguousColumns = 2;
    p.NumberOfLongColumnGroups = 2;
    p.LongColumnGroupSizes[0] = 3;
    p.LongColumnGroupSizes[1] = -1;
  };
  CRESUNEQUALBLOCKRunDialog& w = Run(10, 4, 2);
  EXPECT_EQ(w.m_bDesignFound, 0);
  ASSERT_FALSE(hooks.boxes.empty());
  EXPECT_NE(hooks.boxes.back().text.find("long column group"), std::string::npos);
}

}  // namespace
