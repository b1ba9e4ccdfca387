#include "rowcol/resolvable_rowcol_run_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "frame/window/hidden_run_test.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/numeric/row_column_groups.h"
#include "frame/state/shared_globals.h"
#include "platform/run_window_ids.h"
#include "platform/test_hooks.h"
#include "rowcol/resolvable_rowcol_run_test_support.h"
#include "rowcol/rowcol_test_support.h"
#include "rowcol/stratum_criteria.h"

namespace {

using orv::designtest::Lines;
using Design = std::vector<std::vector<std::vector<int>>>;  // [replicate][row][column]

// Stops the window at a given pump so no test can run on without end.
constexpr long kPumpLimit = 400000;

Design Output(const DesignParameters& d) {
  Design out(d.Replicates, std::vector<std::vector<int>>(d.BlockSize, std::vector<int>(d.BlocksPerReplicate)));
  for (int i = 0; i < d.Replicates; ++i)
    for (int a = 0; a < d.BlockSize; ++a)
      for (int c = 0; c < d.BlocksPerReplicate; ++c) out[i][a][c] = g_OutputDesign[i][a][c];
  return out;
}

orv::OwnedCube<int> CubeOf(const Design& design) {
  orv::OwnedCube<int> cube(static_cast<int>(design.size()), static_cast<int>(design[0].size()),
                           static_cast<int>(design[0][0].size()));
  for (size_t i = 0; i < design.size(); ++i)
    for (size_t a = 0; a < design[i].size(); ++a)
      for (size_t c = 0; c < design[i][a].size(); ++c) cube[i][a][c] = design[i][a][c];
  return cube;
}

// The column and row contiguity criteria of a design, counted afresh.
std::pair<double, double> ContiguityOf(const DesignParameters& d, const Design& design) {
  orv::OwnedCube<int> cube = CubeOf(design);
  const std::vector<int> stacks(d.LongColumnGroupSizes, d.LongColumnGroupSizes + d.NumberOfLongColumnGroups);
  orv::RowColumnGroupLayout layout;
  EXPECT_TRUE(orv::BuildRowColumnGroupLayout(d.BlockSize, d.BlocksPerReplicate, d.Replicates, cube.planes(),
                                             std::max(d.NumberOfContiguousColumns, 1),
                                             std::max(d.NumberOfContiguousRows, 1), stacks, {}, &layout));
  orv::OwnedCube<int> counts;
  return {orv::ContiguityCriterion(d.NumberTreatments, layout.columns, &counts),
          orv::ContiguityCriterion(d.NumberTreatments, layout.rows, &counts)};
}

// What a statistician checks of a stored design: every replicate a
// permutation of the treatments; the three efficiency factors recomputed
// from the information matrices equal the stored ones, none above its
// bound; the stored stratum criteria those of the design; both contiguity
// criteria at their bounds.
void ExpectSoundDesign(const DesignParameters& d, const Design& design) {
  const int v = d.NumberTreatments, k = d.BlockSize, s = d.BlocksPerReplicate, r = d.Replicates;
  Lines rows, columns;
  for (const auto& replicate : design) {
    std::set<int> seen;
    for (const auto& row : replicate) seen.insert(row.begin(), row.end());
    EXPECT_EQ(seen.size(), static_cast<size_t>(v));
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), v - 1);
    for (const auto& row : orv::designtest::RowsOf(replicate)) rows.push_back(row);
    for (const auto& column : orv::designtest::ColumnsOf(replicate)) columns.push_back(column);
  }
  const double* e = g_DesignResults.EfficiencyFactors;
  const double* u = g_DesignResults.UpperBounds;
  EXPECT_NEAR(e[0], orv::designtest::StratumEfficiency(v, r, rows, columns), 1e-9);
  EXPECT_NEAR(e[1], orv::designtest::StratumEfficiency(v, r, {}, columns), 1e-9);
  EXPECT_NEAR(e[2], orv::designtest::StratumEfficiency(v, r, rows, {}), 1e-9);
  for (int j = 0; j < 3; ++j) EXPECT_LE(e[j], u[j] + 1e-9) << "stratum " << j;

  orv::StratumTables t(v, k, s, r);
  orv::OwnedCube<int> cube = CubeOf(design);
  orv::BuildPositionIndex(r, k, s, cube.planes(), t.index.planes());
  orv::BuildCrossTables(v, k, s, r, t.pairs, t.index.planes(), t.RR.planes(), t.CR.planes(), t.RC.planes(),
                        t.CC.planes());
  double c[3];
  orv::ComputeStratumCriteria(v, k, s, r, t.pairs, t.RR.planes(), t.CR.planes(), t.RC.planes(),
                              t.CC.planes(), c);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(g_DesignResults.StratumCriteria[j], c[j]);

  const std::vector<int> stacks(d.LongColumnGroupSizes, d.LongColumnGroupSizes + d.NumberOfLongColumnGroups);
  const auto [C, R] = ContiguityOf(d, design);
  if (d.Contiguous_by_columns) {
    EXPECT_EQ(C, orv::ColumnContiguityBound(v, k, s, d.NumberOfContiguousColumns, stacks));
  }
  if (d.Contiguous_by_rows) {
    EXPECT_EQ(R, orv::RowContiguityBound(v, k, s, d.NumberOfContiguousRows, orv::LongRowGroupSizes(stacks)));
  }
}

// The group tables are read only below their counts; counts beyond the
// tables and stacks that do not fit the replicates are refused.
TEST(ResolvableRowColumnGroups, AreReadBelowTheirCountsOnly) {
  struct Case {
    const char* name;
    void (*change)(DesignParameters&);
    bool usable;
  };
  const Case cases[] = {
      {"one stack of all replicates", [](DesignParameters&) {}, true},
      {"stacks (2, 1)", [](DesignParameters& d) {
         d.NumberOfLongColumnGroups = 2;
         d.LongColumnGroupSizes[0] = 2;
         d.LongColumnGroupSizes[1] = 1;
       }, true},
      {"101 long column groups", [](DesignParameters& d) { d.NumberOfLongColumnGroups = 101; }, false},
      {"stacks holding 4 of 3 replicates", [](DesignParameters& d) {
         d.NumberOfLongColumnGroups = 2;
         d.LongColumnGroupSizes[0] = d.LongColumnGroupSizes[1] = 2;
       }, false},
      {"101 nested groups", [](DesignParameters& d) {
         d.Nested = 1;
         d.NumberOfNestedGroups = 101;
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesignParameters d = orv::designtest::ResolvableRowColumnRequest(12, 3, 4, 3);
    c.change(d);
    orv::ResolvableRowColumnGroups groups;
    std::string reason;
    EXPECT_EQ(orv::ResolvableRowColumnGroupsOf(d, &groups, &reason), c.usable) << reason;
    if (c.usable) {
      EXPECT_EQ(std::accumulate(groups.stacks.begin(), groups.stacks.end(), 0), 3);
    }
  }
}

// Counts the window's pumps and notes the first that saw a recorded design.
class PumpProbe : public CRESCONTROWCOLRunDialog {
 public:
  void PumpMessages() override {
    ++pumps;
    if (m_bDesignFound && firstWithDesign == 0) firstWithDesign = pumps;
    CRESCONTROWCOLRunDialog::PumpMessages();
  }
  long pumps = 0;
  long firstWithDesign = 0;
};

class ResolvableRowColumnRunTest : public orv::designtest::HiddenRunTest {
 protected:
  void SetUp() override {
    HiddenRunTest::SetUp();
    hooks.events.At(kPumpLimit, {orv::RunEventKind::Stop});
  }
  // Stage 1 of the request's sizes, in a fresh window.
  void Run(CRunDialog& w, const DesignParameters& d) {
    orv::designtest::PrepareResolvableRowColumnRun(w, d, 1, 2.0);
    w.DoModal();
  }
  orv::TestHooks hooks;
};

// Without groups the start is recorded at once; the search then keeps
// improving, and every recorded design passes the statistician's checks.
TEST_F(ResolvableRowColumnRunTest, RecordsSoundDesignsWithoutGroups) {
  const DesignParameters d = orv::designtest::ResolvableRowColumnRequest(12, 3, 4, 3);
  PumpProbe w;
  Run(w, d);
  EXPECT_EQ(w.m_bDesignFound, 1);
  // Recorded in the progress line's pump, before the descent's first step.
  EXPECT_EQ(w.firstWithDesign, 2);
  EXPECT_EQ(w.GetWindowText(), "Row column design [12,3,4 3]");
  EXPECT_EQ(g_ConcurrenceTableSize, 4);
  ExpectSoundDesign(d, Output(d));
  EXPECT_GT(g_DesignResults.EfficiencyFactors[0], 0.49);
}

// Tables past the cap are refused before anything is allocated: 100
// replicates of 2 x 650 would need 8 GB of cross tables; 100 replicates of
// 2 x 50 take the treatment form and run.
TEST_F(ResolvableRowColumnRunTest, TablesPastTheCapAreNotEnoughMemory) {
  CRESCONTROWCOLRunDialog w;
  Run(w, orv::designtest::ResolvableRowColumnRequest(1300, 2, 650, 100));
  EXPECT_EQ(w.m_bOutOfMemory, 1);
  EXPECT_EQ(w.m_bDesignFound, 0);
  EXPECT_FALSE(orv::StratumTablesFit(1300, 2, 650, 100, 6));
  EXPECT_TRUE(orv::StratumTablesFit(100, 2, 50, 100, 6));
  EXPECT_TRUE(orv::StratumTablesFit(4000, 40, 100, 20, 6));
}

// Balanced lattice squares reach the row-column bound: the search stops
// with "Optimum".
TEST_F(ResolvableRowColumnRunTest, LatticeSquaresReachTheirBound) {
  for (auto [v, k, r] : {std::tuple{9, 3, 2}, std::tuple{25, 5, 3}}) {
    SCOPED_TRACE(v);
    SetUp();
    const DesignParameters d = orv::designtest::ResolvableRowColumnRequest(v, k, k, r);
    CRESCONTROWCOLRunDialog w;
    Run(w, d);
    EXPECT_EQ(w.m_bOptimumFound, 1);
    EXPECT_EQ(w.GetDlgItemText(orv::IDC_STATUS), "Optimum");
    EXPECT_NEAR(g_DesignResults.EfficiencyFactors[0], g_DesignResults.UpperBounds[0], 1e-7);
    ExpectSoundDesign(d, Output(d));
    TearDown();
  }
}

// Columns latinized in pairs and rows in groups of 2: the pre-search brings
// both criteria to their bounds, and only such designs are recorded; the
// same seed gives the same design.
TEST_F(ResolvableRowColumnRunTest, LatinizedDesignsSitAtBothBounds) {
  DesignParameters d = orv::designtest::ResolvableRowColumnRequest(12, 3, 4, 3);
  d.Contiguous_by_columns = 1;
  d.NumberOfContiguousColumns = 2;
  d.Contiguous_by_rows = 1;
  d.NumberOfContiguousRows = 2;
  CRESCONTROWCOLRunDialog first;
  Run(first, d);
  ASSERT_EQ(first.m_bDesignFound, 1);
  const Design design = Output(d);
  ExpectSoundDesign(d, design);
  EXPECT_EQ(ContiguityOf(d, design).first, 60.0);

  TearDown();
  SetUp();
  CRESCONTROWCOLRunDialog second;
  Run(second, d);
  EXPECT_EQ(Output(d), design);
}

// Stacks (3, 2) and long rows (0, 3), (1, 4), (2) latinize together.
TEST_F(ResolvableRowColumnRunTest, StacksAndLongRowsLatinizeTogether) {
  DesignParameters d = orv::designtest::ResolvableRowColumnRequest(6, 2, 3, 5);
  d.Contiguous_by_columns = 1;
  d.Contiguous_by_rows = 1;
  orv::designtest::SetLongColumnGroups(d, {3, 2});
  CRESCONTROWCOLRunDialog w;
  Run(w, d);
  ASSERT_EQ(w.m_bDesignFound, 1);
  ExpectSoundDesign(d, Output(d));
}

// With nested groups the search never shows "Optimum" and runs until it is
// stopped; its designs keep the groups as even as it found them.
TEST_F(ResolvableRowColumnRunTest, NestedGroupsNeverStopAtTheBound) {
  DesignParameters d = orv::designtest::ResolvableRowColumnRequest(9, 3, 3, 2);
  d.Nested = 1;
  d.NumberOfNestedGroups = 3;
  d.NestedGroupSizes[0] = d.NestedGroupSizes[1] = d.NestedGroupSizes[2] = 3;
  hooks.events = orv::ScriptedEvents{};
  hooks.events.At(5000, {orv::RunEventKind::Stop});
  PumpProbe w;
  Run(w, d);
  // No contiguity: no pre-search, the start is recorded at once.
  EXPECT_EQ(w.firstWithDesign, 2);
  EXPECT_EQ(w.m_bOptimumFound, 0);
  EXPECT_NE(w.GetDlgItemText(orv::IDC_STATUS), "Optimum");
  EXPECT_EQ(w.m_bDesignFound, 1);
  ExpectSoundDesign(d, Output(d));
}

// A Stop taken on the very pump where the pre-search reaches its bounds
// ends the stage: no design, no efficiency search.
TEST_F(ResolvableRowColumnRunTest, AStopAsTheBoundsAreReachedEndsTheStage) {
  DesignParameters d = orv::designtest::ResolvableRowColumnRequest(12, 3, 4, 3);
  d.Contiguous_by_columns = 1;
  d.NumberOfContiguousColumns = 2;
  PumpProbe probe;
  Run(probe, d);
  ASSERT_EQ(probe.m_bDesignFound, 1);
  // The pre-search ran before the first record.
  const long lastBeforeDesign = probe.firstWithDesign - 1;
  ASSERT_GT(lastBeforeDesign, 0);

  TearDown();
  SetUp();
  hooks.events = orv::ScriptedEvents{};
  hooks.events.At(lastBeforeDesign, {orv::RunEventKind::Stop});
  PumpProbe stopped;
  Run(stopped, d);
  EXPECT_EQ(stopped.m_bDesignFound, 0);
  EXPECT_EQ(stopped.pumps, lastBeforeDesign);
  EXPECT_EQ(stopped.GetDlgItemText(orv::IDC_STATUS), "Stopped");
}

// Stage 2 after a block design: block j of each replicate became column j.
class StageTwoTest : public ResolvableRowColumnRunTest {
 protected:
  // A resolvable block design of v = 12 = k s in r <= 4 replicates (its
  // blocks the columns), written where stage 1 leaves it: replicate i
  // multiplies the plot numbers by a unit modulo 12.
  static constexpr int kUnits[4] = {1, 5, 7, 11};
  Design StubStageOne(const DesignParameters& d) {
    EXPECT_TRUE(AllocateOutputDesignTables(d.Replicates, d.BlockSize, d.BlocksPerReplicate, false));
    Design blocks(d.Replicates, std::vector<std::vector<int>>(d.BlockSize, std::vector<int>(d.BlocksPerReplicate)));
    for (int i = 0; i < d.Replicates; ++i)
      for (int a = 0; a < d.BlockSize; ++a)
        for (int c = 0; c < d.BlocksPerReplicate; ++c)
          g_OutputDesign[i][a][c] = blocks[i][a][c] = (c * d.BlockSize + a) * kUnits[i] % d.NumberTreatments;
    return blocks;
  }
  static std::vector<std::multiset<int>> ColumnSets(const Design& design) {
    std::vector<std::multiset<int>> sets;
    for (const auto& replicate : design)
      for (const auto& column : orv::designtest::ColumnsOf(replicate)) sets.emplace_back(column.begin(), column.end());
    return sets;
  }
  void RunStageTwo(CRunDialog& w, const DesignParameters& d) {
    orv::designtest::PrepareResolvableRowColumnRun(w, d, 2, 2.0);
    w.DoModal();
  }
};

// Every column keeps its block, so the column criterion c[1], the column
// efficiency and the column contiguity criterion stay; after an alpha
// design the start swaps too stay within columns.
TEST_F(StageTwoTest, ColumnsKeepTheirBlocks) {
  for (int method : {3, 2}) {
    SCOPED_TRACE(method);
    SetUp();
    DesignParameters d = orv::designtest::ResolvableRowColumnRequest(12, 3, 4, 3, 2);
    d.SolutionMethod = method;
    const Design blocks = StubStageOne(d);
    Lines columns;
    for (const auto& replicate : blocks)
      for (const auto& column : orv::designtest::ColumnsOf(replicate)) columns.push_back(column);
    CRESCONTROWCOLRunDialog w;
    RunStageTwo(w, d);
    ASSERT_EQ(w.m_bDesignFound, 1);
    const Design design = Output(d);
    EXPECT_EQ(ColumnSets(design), ColumnSets(blocks));
    EXPECT_NEAR(g_DesignResults.EfficiencyFactors[1], orv::designtest::StratumEfficiency(12, 3, {}, columns), 1e-9);
    ExpectSoundDesign(d, design);
    TearDown();
  }
}

// A start already at the bound (a balanced lattice square from stage 1) is
// recorded, shows "Optimum" and runs no descent.
TEST_F(StageTwoTest, AStartAtTheBoundIsTheOptimum) {
  const DesignParameters d = orv::designtest::ResolvableRowColumnRequest(9, 3, 3, 2, 2);
  ASSERT_TRUE(AllocateOutputDesignTables(2, 3, 3, false));
  const Design square = {{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}, {{0, 8, 4}, {5, 1, 6}, {7, 3, 2}}};
  for (int i = 0; i < 2; ++i)
    for (int a = 0; a < 3; ++a)
      for (int c = 0; c < 3; ++c) g_OutputDesign[i][a][c] = square[i][a][c];
  PumpProbe w;
  RunStageTwo(w, d);
  EXPECT_EQ(w.m_bOptimumFound, 1);
  EXPECT_EQ(w.GetDlgItemText(orv::IDC_STATUS), "Optimum");
  EXPECT_EQ(w.pumps, 1);  // the progress line's: no descent step
  EXPECT_EQ(Output(d), square);
  ExpectSoundDesign(d, square);
}

// A second stage whose columns miss the column contiguity bound can never
// reach it: it ends at once, with no design and no pre-search.
TEST_F(StageTwoTest, ColumnsOffTheirBoundEndAtOnce) {
  DesignParameters d = orv::designtest::ResolvableRowColumnRequest(12, 3, 4, 3, 2);
  d.Contiguous_by_columns = 1;
  d.NumberOfContiguousColumns = 2;
  const Design blocks = StubStageOne(d);
  ASSERT_GT(ContiguityOf(d, blocks).first, 60.0);
  PumpProbe w;
  RunStageTwo(w, d);
  EXPECT_EQ(w.m_bDesignFound, 0);
  EXPECT_LE(w.pumps, 1);  // the pump of the stop itself
}

}  // namespace
