#include "rowcol/rowcol_run_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "blocks/cyclic_run_test_support.h"
#include "blocks/resolvable_run_test_support.h"
#include "frame/driver/compute_driver.h"
#include "frame/driver/driver_test_doubles.h"
#include "frame/window/hidden_run_test.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "frame/numeric/upper_bounds.h"
#include "platform/run_window_ids.h"
#include "platform/test_hooks.h"
#include "rowcol/rowcol_run_test_support.h"
#include "rowcol/rowcol_test_support.h"

namespace {

using orv::designtest::Table;

struct Size {
  int v, p, c, r;
};

std::string Name(Size z) {
  return std::to_string(z.v) + "," + std::to_string(z.p) + "," + std::to_string(z.c) + "," +
         std::to_string(z.r);
}

// Stops the window at a given pump so no test can run on without end.
constexpr long kPumpLimit = 400000;

void PrepareRowColumnRun(CRunDialog& w, Size z, int stage, int seed = 444) {
  orv::designtest::PrepareRowColumnRun(w, z.v, z.p, z.c, z.r, stage, 2.0, seed);
}

// The p x c array in replicate 0 of the shared output design.
Table Output(Size z) {
  Table t(z.p, std::vector<int>(z.c));
  for (int i = 0; i < z.p; ++i)
    for (int j = 0; j < z.c; ++j) t[i][j] = g_OutputDesign[0][i][j];
  return t;
}

// Stage 1 of a two-stage run left this block design (one block per column).
void StubStageOne(Size z, const Table& blocks) {
  ASSERT_TRUE(AllocateOutputDesignTables(1, z.p, z.c, true));
  for (int i = 0; i < z.p; ++i)
    for (int j = 0; j < z.c; ++j) g_OutputDesign[0][i][j] = blocks[i][j];
}

std::vector<std::vector<int>> SortedColumns(const Table& t) {
  std::vector<std::vector<int>> columns = orv::designtest::ColumnsOf(t);
  for (auto& column : columns) std::sort(column.begin(), column.end());
  return columns;
}

// What a statistician checks of a stored design: every treatment r times,
// and the three efficiency factors recomputed from the design equal the
// stored ones, none above its bound.
void ExpectSoundDesign(Size z, const Table& design) {
  for (int reps : orv::designtest::Replications(z.v, design)) EXPECT_EQ(reps, z.r);
  const orv::designtest::Lines rows = orv::designtest::RowsOf(design);
  const orv::designtest::Lines columns = orv::designtest::ColumnsOf(design);
  const double* e = g_DesignResults.EfficiencyFactors;
  const double* u = g_DesignResults.UpperBounds;
  EXPECT_NEAR(e[0], orv::designtest::StratumEfficiency(z.v, z.r, rows, columns), 1e-9);
  EXPECT_NEAR(e[1], orv::designtest::StratumEfficiency(z.v, z.r, {}, columns), 1e-9);
  EXPECT_NEAR(e[2], orv::designtest::StratumEfficiency(z.v, z.r, rows, {}), 1e-9);
  for (int s = 0; s < 3; ++s) EXPECT_LE(e[s], u[s] + 1e-9) << "stratum " << s;
}

class RowColumnRunTest : public orv::designtest::HiddenRunTest {
 protected:
  void SetUp() override {
    HiddenRunTest::SetUp();
    hooks.events.At(kPumpLimit, {orv::RunEventKind::Stop});
  }
  orv::TestHooks hooks;
};

// Latin squares and the Youden square (7, 3, 7, 3) reach their bounds.
TEST_F(RowColumnRunTest, KnownDesignsEndAtTheirBound) {
  struct Case {
    Size z;
    double efficiency;
  };
  for (Case c : {Case{{3, 3, 3, 3}, 1.0}, Case{{4, 4, 4, 4}, 1.0}, Case{{7, 3, 7, 3}, 7.0 / 9.0}}) {
    SCOPED_TRACE(Name(c.z));
    SetUp();
    CNONRESTR2ROWCOLRunDialog w;
    PrepareRowColumnRun(w, c.z, 1);
    w.DoModal();
    EXPECT_EQ(w.m_bOptimumFound, 1);
    EXPECT_EQ(w.m_bDesignFound, 1);
    EXPECT_EQ(w.GetDlgItemText(orv::IDC_STATUS), "Optimum");
    EXPECT_NEAR(g_DesignResults.EfficiencyFactors[0], c.efficiency, 1e-9);
    EXPECT_NEAR(g_DesignResults.UpperBounds[0], c.efficiency, 1e-7);
    const Table design = Output(c.z);
    ExpectSoundDesign(c.z, design);
    // Every row holds every treatment (and, for a Latin square, every column).
    for (const auto& line : orv::designtest::RowsOf(design)) {
      EXPECT_EQ(std::set<int>(line.begin(), line.end()).size(), static_cast<size_t>(c.z.v));
    }
    if (c.z.p == c.z.v) {
      for (const auto& line : orv::designtest::ColumnsOf(design)) {
        EXPECT_EQ(std::set<int>(line.begin(), line.end()).size(), static_cast<size_t>(c.z.v));
      }
    }
    TearDown();
  }
}

// Sizes with no optimum stop at their time limit (a clock that ticks a
// second per pump) with a sound design below the bound.
struct Ticking : orv::EventSource {
  Ticking(orv::FakeClock& c, orv::ScriptedEvents& e) : clock(c), events(e) { orv::SetEventSource(this); }
  ~Ticking() override { orv::SetEventSource(&events); }
  void BeginPump() override {
    clock.Advance(1);
    events.BeginPump();
  }
  bool Next(orv::RunEvent& e) override { return events.Next(e); }
  void DropPending() override { events.DropPending(); }
  orv::FakeClock& clock;
  orv::ScriptedEvents& events;
};

TEST_F(RowColumnRunTest, TimeLimitEndsWithASoundDesign) {
  for (Size z : {Size{6, 3, 4, 2}, Size{10, 4, 5, 2}, Size{6, 4, 3, 2}}) {
    SCOPED_TRACE(Name(z));
    SetUp();
    Ticking ticking(hooks.clock, hooks.events);
    CNONRESTR2ROWCOLRunDialog w;
    PrepareRowColumnRun(w, z, 1);
    w.m_fTimeLimit = 50.0;  // 3000 pumps
    w.DoModal();
    EXPECT_EQ(w.m_bDesignFound, 1);
    EXPECT_EQ(w.m_bRunning, 0);
    ExpectSoundDesign(z, Output(z));
    TearDown();
  }
}

// Records the title and the window state at every stored design.
class StoreProbe : public CNONRESTR2ROWCOLRunDialog {
 public:
  void StoreDesign(const orv::RowColumnSearch& search) override {
    titles.push_back(GetWindowText());
    runningAtStore.push_back(m_bRunning);
    CNONRESTR2ROWCOLRunDialog::StoreDesign(search);
    stored.push_back(Output({m_DesignParameters.NumberTreatments, m_DesignParameters.BlockSize,
                             m_DesignParameters.BlocksPerReplicate, m_DesignParameters.Replications}));
  }
  std::vector<std::string> titles;
  std::vector<int> runningAtStore;
  std::vector<Table> stored;
};

TEST_F(RowColumnRunTest, TitlesDuringAndAfterTheSearch) {
  StoreProbe w;
  PrepareRowColumnRun(w, {7, 3, 7, 3}, 1);
  w.DoModal();
  ASSERT_FALSE(w.titles.empty());
  EXPECT_EQ(w.titles.front(), "Row column design [7,3,7 3]");
  EXPECT_EQ(w.GetWindowText(), "Row column design [7,3,7 1]");  // Replicates after the search
}

// A Stop keeps the design stored last; nothing is stored once stopped.
TEST_F(RowColumnRunTest, StopKeepsTheLastStoredDesign) {
  for (long pump : {5L, 3000L, 20000L, 100000L}) {
    SCOPED_TRACE(pump);
    SetUp();
    hooks.events.At(pump, {orv::RunEventKind::Stop});
    StoreProbe w;
    const Size z{30, 5, 12, 2};
    PrepareRowColumnRun(w, z, 1);
    w.DoModal();
    EXPECT_EQ(w.m_bRunning, 0);
    EXPECT_EQ(w.m_bOptimumFound, 0);
    ASSERT_FALSE(w.stored.empty());
    for (int running : w.runningAtStore) EXPECT_EQ(running, 1);
    EXPECT_EQ(Output(z), w.stored.back());
    TearDown();
  }
}

TEST_F(RowColumnRunTest, SameSeedSameDesign) {
  const Size z{10, 4, 5, 2};
  std::vector<Table> designs;
  std::vector<double> efficiencies;
  for (int round = 0; round < 2; ++round) {
    SetUp();
    hooks.events.At(20000, {orv::RunEventKind::Stop});
    CNONRESTR2ROWCOLRunDialog w;
    PrepareRowColumnRun(w, z, 1, 77);
    w.DoModal();
    designs.push_back(Output(z));
    efficiencies.push_back(g_DesignResults.EfficiencyFactors[0]);
    TearDown();
  }
  EXPECT_EQ(designs[0], designs[1]);
  EXPECT_EQ(efficiencies[0], efficiencies[1]);
}

TEST_F(RowColumnRunTest, ConcurrenceTableSizeFollowsTheReplications) {
  for (int r : {3, 14, 15, 40}) {
    SetUp();
    hooks.events.At(1, {orv::RunEventKind::Stop});
    CNONRESTR2ROWCOLRunDialog w;
    PrepareRowColumnRun(w, {3, 3, r, r}, 1);
    w.DoModal();
    EXPECT_EQ(g_ConcurrenceTableSize, std::min(r * r + 1, 200)) << r;
    TearDown();
  }
  EXPECT_EQ(std::min(14 * 14 + 1, 200), 197);
}

// With nested groups the search never stops at "Optimum", even on a Latin
// square size it can reach; it runs to its time limit.
TEST_F(RowColumnRunTest, NestedGroupsNeverShowOptimum) {
  Ticking ticking(hooks.clock, hooks.events);
  CNONRESTR2ROWCOLRunDialog w;
  const Size z{4, 4, 4, 4};
  PrepareRowColumnRun(w, z, 1);
  DesignParameters& p = w.m_DesignParameters;
  p.Nested = 1;
  p.NumberOfNestedGroups = 2;
  p.NestedGroupSizes[0] = 2;
  p.NestedGroupSizes[1] = 2;
  w.m_fTimeLimit = 20.0;
  w.DoModal();
  EXPECT_EQ(w.m_bOptimumFound, 0);
  EXPECT_EQ(w.m_bDesignFound, 1);
  EXPECT_NE(w.GetDlgItemText(orv::IDC_STATUS), "Optimum");
  for (const orv::MessageBoxCall& box : hooks.boxes) EXPECT_NE(box.text, "Optimum design found");
  ExpectSoundDesign(z, Output(z));
}

// As the second stage, only the rows change: every column keeps its
// treatments, so the column efficiency and its bound are those of stage 1.
TEST_F(RowColumnRunTest, SecondStageKeepsTheColumns) {
  const Size z{7, 3, 7, 3};
  // The Fano plane's blocks, each sorted: rows far from a Youden square.
  const Table fano = {{0, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6, 0}, {3, 4, 5, 6, 0, 1, 2}};
  Table blocks = fano;
  for (int j = 0; j < z.c; ++j) {
    std::vector<int> column = {blocks[0][j], blocks[1][j], blocks[2][j]};
    std::sort(column.begin(), column.end());
    for (int i = 0; i < z.p; ++i) blocks[i][j] = column[i];
  }
  StubStageOne(z, blocks);
  const double columnEfficiency =
      orv::designtest::StratumEfficiency(z.v, z.r, {}, orv::designtest::ColumnsOf(blocks));

  CNONRESTR2ROWCOLRunDialog w;
  PrepareRowColumnRun(w, z, 2);
  w.DoModal();
  EXPECT_EQ(w.m_bOptimumFound, 1);
  EXPECT_NEAR(g_DesignResults.EfficiencyFactors[0], 7.0 / 9.0, 1e-9);
  const Table design = Output(z);
  EXPECT_EQ(SortedColumns(design), SortedColumns(blocks));
  EXPECT_NEAR(g_DesignResults.EfficiencyFactors[1], columnEfficiency, 1e-12);
  EXPECT_EQ(g_DesignResults.UpperBounds[1], orv::NonResolvableBlockBound(z.v, z.p, z.r));
  ExpectSoundDesign(z, design);
}

TEST_F(RowColumnRunTest, SecondStageAfterTheCyclicStage) {
  COrvAnnRunDialog cyclic;
  orv::designtest::PrepareCyclicRun(cyclic, 7, 3, 3, 2.0);
  cyclic.m_DesignParameters.TwoStage = 1;
  cyclic.DoModal();
  ASSERT_EQ(cyclic.m_bDesignFound, 1);
  const Size z{7, 3, 7, 3};
  const Table blocks = Output(z);

  CNONRESTR2ROWCOLRunDialog w;
  PrepareRowColumnRun(w, z, 2);
  w.DoModal();
  EXPECT_EQ(w.m_bOptimumFound, 1);
  EXPECT_EQ(w.GetDlgItemText(orv::IDC_STATUS), "Optimum");
  const Table design = Output(z);
  EXPECT_EQ(SortedColumns(design), SortedColumns(blocks));
  ExpectSoundDesign(z, design);
  EXPECT_NEAR(g_DesignResults.EfficiencyFactors[0], 7.0 / 9.0, 1e-9);
  EXPECT_NEAR(g_DesignResults.EfficiencyFactors[1], 7.0 / 9.0, 1e-9);
}

// A stand-in for the non-resolvable block stage: the Fano plane's blocks.
class FanoBlockStage : public CRunDialog {
 public:
  using CRunDialog::CRunDialog;
  void RunDesign() override {
    const int blocks[3][7] = {{0, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6, 0}, {3, 4, 5, 6, 0, 1, 2}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 7; ++j) g_OutputDesign[0][i][j] = blocks[i][j];
    m_bDesignFound = 1;
  }
};

// The driver runs a general two-stage row-column request as the block stage
// and then this window, which keeps the blocks as columns: with a stand-in
// block stage, then with the library's own (also for a cyclic request that
// the driver sends to the general search, one of its stored keys). Each
// ends at its bound; a clock that ticks a second per pump keeps every stage
// within its time limit should one not.
TEST_F(RowColumnRunTest, DriverRunsItAfterTheBlockStage) {
  struct Case {
    Size z;
    int method;
    bool standIn;
    double efficiency;
  };
  // The Youden square; the Steiner triple system of 13 points with every
  // treatment twice in each row (rows orthogonal, v (k - 1) / (k (v - 1))).
  for (Case c : {Case{{7, 3, 7, 3}, 3, true, 7.0 / 9.0}, Case{{7, 3, 7, 3}, 3, false, 7.0 / 9.0},
                 Case{{13, 3, 26, 6}, 1, false, 26.0 / 36.0}}) {
    SCOPED_TRACE(Name(c.z) + (c.standIn ? " stand-in" : ""));
    SetUp();
    Ticking ticking(hooks.clock, hooks.events);
    orv::StageFactory factory = orv::StageFactory::WithLibraryStages();
    if (c.standIn) {
      factory.Register(orv::StageKind::kNonResBlock,
                       [](void* parent) { return std::make_unique<FanoBlockStage>(parent); });
    }
    orv::SetStageFactory(&factory);
    orv::testing::LabellingWriter writer;
    orv::SetDesignOutputWriter(&writer);
    DesignParameters p = orv::designtest::RowColumnRequest(c.z.v, c.z.p, c.z.c, c.z.r, 2, 5);
    p.SolutionMethod = c.method;
    p.Replicates = c.z.r;
    RunOptions options;
    options.fTimeStage1 = options.fTimeStage2 = 500.0;
    DesignResults results{};
    std::string text;
    const int found = orv::ComputeDesign(nullptr, options, p, nullptr, &results, text);
    orv::SetStageFactory(nullptr);
    orv::SetDesignOutputWriter(nullptr);
    EXPECT_EQ(found, 1) << text;
    EXPECT_EQ(writer.calls, 1);
    for (int s = 0; s < 3; ++s) {
      EXPECT_LE(results.EfficiencyFactors[s], results.UpperBounds[s] + 1e-9) << s;
    }
    EXPECT_NEAR(results.EfficiencyFactors[0], c.efficiency, 1e-9);
    EXPECT_NEAR(results.EfficiencyFactors[1], c.efficiency, 1e-9);
    EXPECT_NEAR(results.UpperBounds[0], c.efficiency, 1e-7);
    TearDown();
  }
}

// The second stage of 2,800 treatments in 2 rows by 2,800 columns fills two
// 2,800 x 2,800 concurrence tables (63 MB, some seven questions' work) with
// the window's poll, a second passing per pump: a 2-second limit or a Stop
// ends the stage while they are filled, without a design, stage 1's design
// left as it was.
TEST_F(RowColumnRunTest, SecondStageTableFillStopsAtTheTimeLimitOrStop) {
  const Size z{2800, 2, 2800, 2};
  Table blocks(z.p, std::vector<int>(z.c));
  for (int j = 0; j < z.c; ++j) {
    blocks[0][j] = j;
    blocks[1][j] = (j + 1) % z.v;
  }
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "Stop" : "time limit");
    StubStageOne(z, blocks);
    orv::designtest::TickingEvents secondPerPump(hooks.clock, 1);
    if (stop) secondPerPump.At(2, {orv::RunEventKind::Stop});
    orv::SetEventSource(&secondPerPump);
    g_DesignResults.EfficiencyFactors[0] = 0.0;
    CNONRESTR2ROWCOLRunDialog w;
    PrepareRowColumnRun(w, z, 2);
    w.m_fTimeLimit = stop ? 100.0 : 1.0 / 60.0;
    w.DoModal();
    orv::SetEventSource(&hooks.events);
    EXPECT_EQ(w.m_bDesignFound, 0);
    EXPECT_EQ(w.m_bRunning, 0);
    EXPECT_EQ(w.m_bTimeRanOut, stop ? 0 : 1);
    EXPECT_EQ(g_DesignResults.EfficiencyFactors[0], 0.0);
    EXPECT_LE(secondPerPump.Pumps(), stop ? 2 : 4);
    EXPECT_TRUE(Output(z) == blocks);
  }
}

// A stage-1 design whose every column repeats one treatment leaves the
// within-column move nothing to exchange: the stage ends at once, and its
// start (treatments confounded with columns, efficiency 0) is not stored.
TEST_F(RowColumnRunTest, SecondStageWithNothingToExchangeEnds) {
  const Size z{3, 3, 3, 3};
  StubStageOne(z, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
  CNONRESTR2ROWCOLRunDialog w;
  PrepareRowColumnRun(w, z, 2);
  w.DoModal();
  EXPECT_EQ(w.m_bRunning, 0);
  EXPECT_EQ(w.m_bDesignFound, 0);
  EXPECT_EQ(g_DesignResults.EfficiencyFactors[0], 0.0);
}

}  // namespace
