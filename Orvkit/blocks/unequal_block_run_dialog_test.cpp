#include "blocks/unequal_block_run_dialog.h"

#include <gtest/gtest.h>

#include <memory>

#include "blocks/resolvable_run_test_support.h"
#include "frame/output/design_writer.h"
#include "frame/state/message_gate.h"
#include "frame/numeric/upper_bounds.h"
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
// bound and runs to its time limit. With two blocks a replicate the bound's
// square-root term is exact: d = (b - 1) r = 2, h = 1/144, E = 1/2 - 2h =
// 35/72 and U = (v - 1) / (2 / E + v - 3), 70/107 for v = 5 and 105/142 for
// v = 7.
TEST_F(UnequalBlockRunTest, KnownOptima) {
  struct Case {
    int v, k, r;
    double best, bound;
    bool optimum;
  };
  const Case cases[] = {
      {5, 3, 2, 70.0 / 107, 70.0 / 107, true},
      {7, 4, 2, 105.0 / 142, 105.0 / 142, true},
      {10, 4, 2, 35.0 / 51.0, orv::UnequalBlockUpperBound(10, 4, 2), false},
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
    EXPECT_NEAR(g_DesignResults.EfficiencyFactors[0], c.best, 1e-9);
    EXPECT_NEAR(g_DesignResults.UpperBounds[0], c.bound, 1e-12);
    EXPECT_EQ(w.m_DesignParameters.BlocksPerReplicate, c.v / c.k + 1);
    EXPECT_EQ(g_PlotsPerReplicate, (c.v / c.k + 1) * c.k);
    EXPECT_EQ(w.GetWindowText(), "Unequal Block design [" + std::to_string(c.v) + "," +
                                     std::to_string(c.k) + "," + std::to_string(c.r) + "]");
    ExpectSoundDesign(c.v, c.k, c.r);
    TearDown();
  }
}

// 401 treatments in blocks of at most 2, two replicates: 400 pairs over 401
// treatments, a tree, so the information matrix is all but singular and the
// search's updated figure drifts from the design's. The design log gives the
// delivered design's own efficiency factor, within 1e-6 relative of the
// dense recomputation from its blocks.
TEST_F(UnequalBlockRunTest, IllConditionedDesignLogsItsOwnEfficiency) {
  const int v = 401, k = 2, r = 2, b = v / k + 1;
  CRESUNEQUALBLOCKRunDialog& w = Run(v, k, r, 0.01);
  ASSERT_EQ(w.m_bDesignFound, 1);
  std::string fault;
  const Table blocks = orv::designtest::ExpectCompleteReplicates(
      v, orv::designtest::OutputReplicates(r, k, b), &fault);
  ASSERT_EQ(fault, "");
  const double expected = orv::designtest::BlocksEfficiencyFactor(v, blocks);
  ASSERT_GT(expected, 0.0);
  EXPECT_LT(expected, 0.01);
  DesignParameters p = w.m_DesignParameters;
  const std::string log = ::testing::TempDir() + "ill_conditioned.log";
  std::snprintf(p.DesignLogFile, MAXFILE, "%s", log.c_str());
  ASSERT_TRUE(orv::DesignWriter(p).WriteRandomisedDesign(nullptr));
  std::remove(log.c_str());
  EXPECT_NEAR(g_DesignResults.EfficiencyFactors[0], expected, 1e-6 * expected);
}

// 999 treatments in blocks of 4 or 3: a dense treatment-side inverse of 999.
TEST_F(UnequalBlockRunTest, StartUpInverseStopsAtTheTimeLimit) {
  ExpectStartUpStoppedAtTheLimit(999, 4, 2);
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

// A Ctrl-C in the pump of the second design's progress line keeps that
// design out, and its figure with it: the results hold the figure of the
// design stored before it (the design log's recount would hide a stray one).
TEST_F(UnequalBlockRunTest, ACtrlCInANewDesignsProgressLineKeepsItsFigureOut) {
  struct CtrlCAtSecondLine : orv::RecordingView {
    void ProgressLine(const char* value, const char* percent, const char* seconds) override {
      RecordingView::ProgressLine(value, percent, seconds);
      if (lines.size() == 2) orv::RequestInterrupt();  // taken by the line's pump
    }
  } view;
  orv::SetRunView(&view);
  showProgress_ = true;
  CRESUNEQUALBLOCKRunDialog& w = Run(10, 4, 2);
  orv::SetRunView(&hooks.view);
  ASSERT_EQ(view.lines.size(), 2u);
  EXPECT_EQ(w.m_bDesignFound, 1);
  EXPECT_EQ(w.m_bRunning, 0);
  ExpectSoundDesign(10, 4, 2);
  EXPECT_NEAR(g_DesignResults.EfficiencyFactors[0], std::stod(view.lines[0][0]), 5e-7);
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

// Latinized blocks with replicate groups: 14 treatments in 4 replicates of
// 4 blocks of 4 and 3, contiguous groups of 2 blocks, long groups of 2
// replicates. The short blocks step on one block a replicate whatever the
// long groups, so in each long group one filler lies twice in one
// contiguous group and the real plots split 13 and 15 between the groups.
// The stage records the design with the least criterion these fixed places
// allow, recounted from the design: the fillers' 4 + 2 and, for the real
// treatments, every treatment once in the group of 13 plots but one, which
// lies twice in the other, 13 + 17, in each long group; 72 in all.
TEST_F(UnequalBlockRunTest, LatinizedBlocksWithReplicateGroups) {
  const int v = 14, k = 4, r = 4, b = 4;
  configure_ = [](DesignParameters& p) {
    p.Contiguous_by_columns = 1;
    p.NumberOfContiguousColumns = 2;
    p.NumberOfLongColumnGroups = 2;
    p.LongColumnGroupSizes[0] = 2;
    p.LongColumnGroupSizes[1] = 2;
  };
  for (int seed : {444, 1, 2}) {
    SCOPED_TRACE(seed);
    SetUp();
    CRESUNEQUALBLOCKRunDialog& w = Run(v, k, r, 0.05, seed);
    ASSERT_EQ(w.m_bDesignFound, 1);
    ExpectSoundDesign(v, k, r);
    const std::vector<Table> reps = orv::designtest::OutputReplicates(r, k, b);
    int criterion = 0;
    for (int L = 0; L < 2; ++L)
      for (int g = 0; g < 2; ++g) {
        std::vector<int> counts(b * k, 0);
        for (int i = 2 * L; i < 2 * L + 2; ++i)
          for (int j = 2 * g; j < 2 * g + 2; ++j)
            for (int t : reps[i][j]) ++counts[t];
        for (int n : counts) criterion += n * n;
      }
    EXPECT_EQ(criterion, 72);
    TearDown();
  }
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
