#include "blocks/cyclic_run_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frame/numeric/block_design_test_support.h"
#include "blocks/block_run_expectations.h"
#include "blocks/block_run_test_support.h"
#include "blocks/cyclic_run_test_support.h"
#include "frame/driver/compute_driver.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "frame/numeric/upper_bounds.h"
#include "platform/run_window_ids.h"
#include "platform/test_hooks.h"

namespace {

using orv::designtest::ExpectSoundDesign;
using orv::designtest::OutputReplicateZero;
using orv::designtest::Table;

using Request = orv::designtest::BlockSizes;

// Stops the window at a given pump so no test can run on without end.
constexpr long kPumpLimit = 2000000;

class CyclicRunTest : public orv::designtest::BlockRunTest<COrvAnnRunDialog, 1> {
 protected:
  void SetUp() override {
    BlockRunTest::SetUp();
    g_DualDesign = 0;
  }
};

TEST_F(CyclicRunTest, KnownDesignsEndAtTheirBound) {
  struct Case {
    Request q;
    double efficiency;
    int dual;
  };
  const Case cases[] = {
      {{7, 3, 3}, 7.0 / 9.0, 0},    // Fano plane
      {{13, 4, 4}, 0.8125, 0},      // projective plane of order 3
      {{7, 4, 4}, 0.875, 0},        // complement of the Fano plane
      {{21, 6, 2}, 14.0 / 17.0, 1}, // through the dual (7, 2, 6)
      {{3, 4, 4}, 0.9375, 0},       // blocks larger than v: one repeat per block
      {{6, 3, 2}, 10.0 / 13.0, 1},  // dual: all pairs of 4 with partial sets
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.q.v) + "," + std::to_string(c.q.k) + "," + std::to_string(c.q.r));
    SetUp();
    hooks.events.At(kPumpLimit, {orv::RunEventKind::Stop});
    COrvAnnRunDialog& w = Make(c.q);
    w.DoModal();
    EXPECT_EQ(w.m_bOptimumFound, 1);
    EXPECT_EQ(w.m_bDesignFound, 1);
    EXPECT_EQ(w.GetDlgItemText(orv::IDC_STATUS), "Optimum");
    EXPECT_EQ(g_DualDesign, c.dual);
    EXPECT_NEAR(g_DesignResults.EfficiencyFactors[0], c.efficiency, 1e-9);
    EXPECT_NEAR(g_DesignResults.UpperBounds[0], c.efficiency, 1e-7);
    const DesignParameters& p = w.m_DesignParameters;
    Table design = OutputReplicateZero(p);
    ExpectSoundDesign(p, design);
    if (!c.dual && c.q.k <= c.q.v) {
      // Balanced: every pair of treatments concurs equally often.
      Table conc = orv::designtest::Concurrences(c.q.v, design);
      const int lambda = (c.q.k - 1) * c.q.r / (c.q.v - 1);
      for (int x = 0; x < c.q.v; ++x)
        for (int y = x + 1; y < c.q.v; ++y) ASSERT_EQ(conc[x][y], lambda) << x << "," << y;
      EXPECT_EQ(g_DesignResults.ConcurrenceCounts[1][lambda], c.q.v * (c.q.v - 1) / 2);
    }
    TearDown();
  }
}

TEST_F(CyclicRunTest, DualDesignBlocksShareOneTreatment) {
  hooks.events.At(kPumpLimit, {orv::RunEventKind::Stop});
  COrvAnnRunDialog& w = Make({21, 6, 2});
  w.DoModal();
  Table blocks = orv::designtest::Concurrences(7, orv::designtest::TransposeDesign(21, OutputReplicateZero(w.m_DesignParameters)));
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y) {
      if (x != y) {
        EXPECT_EQ(blocks[x][y], 1);
      }
    }
}

// Records the title while the search stores its designs.
class TitleProbe : public COrvAnnRunDialog {
 public:
  void DevelopInitialBlocks(orv::CyclicSearch& search, bool dual) override {
    searchTitle = GetWindowText();
    COrvAnnRunDialog::DevelopInitialBlocks(search, dual);
  }
  std::string searchTitle;
};

// Concurrence classes: k^2 + 1 when the dual is searched (r < k, more than
// one block), r^2 + 1 otherwise, never more than 200.
TEST_F(CyclicRunTest, ConcurrenceTableSizeFollowsTheRequest) {
  struct Case {
    Request q;
    int size;
  };
  for (Case c : {Case{{7, 3, 3}, 10}, Case{{21, 6, 2}, 37}, Case{{7, 3, 15}, 200}}) {
    SCOPED_TRACE(std::to_string(c.q.v) + "," + std::to_string(c.q.k) + "," + std::to_string(c.q.r));
    SetUp();
    hooks.events.At(kPumpLimit, {orv::RunEventKind::Stop});
    Make(c.q).DoModal();
    EXPECT_EQ(g_ConcurrenceTableSize, c.size);
    TearDown();
  }
}

TEST_F(CyclicRunTest, TitlesDuringAndAfterTheSearch) {
  hooks.events.At(kPumpLimit, {orv::RunEventKind::Stop});
  TitleProbe w;
  orv::designtest::PrepareCyclicRun(w, 7, 3, 3, 2.0);
  w.m_DesignParameters.TwoStage = 1;
  w.DoModal();
  EXPECT_EQ(w.searchTitle, "Cyclic design [7,3,3]");
  EXPECT_EQ(w.GetWindowText(), "Cyclic design [7,3,1]");  // Replicates after stage 1
  EXPECT_EQ(w.GetDlgItemText(orv::IDC_STOP), "Stage 2");
}

TEST_F(CyclicRunTest, SameSeedSameDesign) {
  Table first, second, other;
  double e1 = 0, e2 = 0, e3 = 0;
  for (int round = 0; round < 3; ++round) {
    SetUp();
    hooks.events.At(kPumpLimit, {orv::RunEventKind::Stop});
    COrvAnnRunDialog& w = Make({13, 4, 4}, round < 2 ? 444 : 9);
    w.DoModal();
    Table t = OutputReplicateZero(w.m_DesignParameters);
    (round == 0 ? first : round == 1 ? second : other) = t;
    (round == 0 ? e1 : round == 1 ? e2 : e3) = g_DesignResults.EfficiencyFactors[0];
    TearDown();
  }
  EXPECT_EQ(first, second);
  EXPECT_EQ(e1, e2);
  EXPECT_NEAR(e3, e1, 1e-9);  // another seed may give another design of equal efficiency
}

TEST_F(CyclicRunTest, CompleteBlocksAreTheOneDesign) {
  for (Request q : {Request{3, 3, 3}, Request{4, 4, 2}, Request{3, 6, 2}}) {
    SCOPED_TRACE(std::to_string(q.v) + "," + std::to_string(q.k) + "," + std::to_string(q.r));
    SetUp();
    COrvAnnRunDialog& w = Make(q);
    w.DoModal();
    EXPECT_EQ(w.m_bDesignFound, 1);
    EXPECT_EQ(w.m_bOptimumFound, 1);
    EXPECT_NEAR(g_DesignResults.EfficiencyFactors[0], 1.0, 1e-9);
    Table design = OutputReplicateZero(w.m_DesignParameters);
    ExpectSoundDesign(w.m_DesignParameters, design);
    TearDown();
  }
}

TEST_F(CyclicRunTest, NoCyclicDesignIsRefusedThroughTheGate) {
  SetPopupsEnabled(true);
  // 7 shares no divisor with 3; a single block is not transposed.
  COrvAnnRunDialog& w = Make({7, 3, 2});
  w.m_DesignParameters.BlocksPerReplicate = 1;
  w.DoModal();
  EXPECT_TRUE(w.IsEnded());
  EXPECT_EQ(w.m_bRunning, 0);
  EXPECT_EQ(w.m_bDesignFound, 0);
  ASSERT_FALSE(hooks.boxes.empty());
  EXPECT_EQ(hooks.boxes.back().text, "No cyclic design exists");
  EXPECT_EQ(hooks.boxes.back().caption, "Invalid design parameters");
  EXPECT_EQ(w.m_Refusal, "No cyclic design exists");
  EXPECT_EQ(hooks.boxes.back().type, MB_ICONHAND);
}

// Every 6-subset of 7 treatments is optimal, so the random start is at the
// bound; a Stop during the descent stores nothing, shows no optimum and
// leaves the results without a figure.
TEST_F(CyclicRunTest, StopDuringTheDescentLeavesNoDesign) {
  SetPopupsEnabled(true);
  hooks.events.At(1, {orv::RunEventKind::Stop});
  COrvAnnRunDialog& w = Make({7, 6, 6});
  w.DoModal();
  EXPECT_EQ(w.m_bDesignFound, 0);
  EXPECT_EQ(w.m_bOptimumFound, 0);
  EXPECT_EQ(w.GetDlgItemText(orv::IDC_STATUS), "Stopped");
  for (const orv::MessageBoxCall& box : hooks.boxes) EXPECT_NE(box.text, "Optimum design found");
  EXPECT_EQ(g_DesignResults.EfficiencyFactors[0], 0.0);
}

// Advances the fake clock by one second at every pump.
struct Ticking : orv::EventSource {
  explicit Ticking(orv::FakeClock& c) : clock(c) { orv::SetEventSource(this); }
  ~Ticking() override { orv::SetEventSource(nullptr); }
  void BeginPump() override { clock.Advance(1); }
  bool Next(orv::RunEvent&) override { return false; }
  void DropPending() override {}
  orv::FakeClock& clock;
};

// Designs that are always disconnected have efficiency 0 and are never
// recorded; the search still reaches its time test (one move or two: the
// trial count is at least 1) and ends without a design.
TEST_F(CyclicRunTest, DisconnectedDesignsAreNeverRecorded) {
  struct Case {
    Request q;
    int blocks;
  };
  // Blocks of one plot; {x, x+2, x+4} in v = 6 searched directly.
  for (Case c : {Case{{2, 1, 1}, 2}, Case{{6, 3, 2}, 1}}) {
    SCOPED_TRACE(std::to_string(c.q.v) + "," + std::to_string(c.q.k) + "," + std::to_string(c.q.r));
    SetUp();
    Ticking ticking(hooks.clock);
    COrvAnnRunDialog& w = Make(c.q);
    w.m_DesignParameters.BlocksPerReplicate = c.blocks;
    w.m_fTimeLimit = 1.0;
    w.DoModal();
    EXPECT_EQ(w.m_bRunning, 0);
    EXPECT_EQ(w.m_bDesignFound, 0);
    EXPECT_EQ(w.m_bOptimumFound, 0);
    EXPECT_GT(hooks.clock.Now() - w.m_nStartTime, 60);
    EXPECT_EQ(g_DesignResults.EfficiencyFactors[0], 0.0);
    TearDown();
  }
}

// One second passes at every pump: a hidden run ends at its time limit with
// the best design so far, never above its bound.
TEST_F(CyclicRunTest, TimeLimitKeepsTheBestDesign) {
  Ticking ticking(hooks.clock);
  COrvAnnRunDialog& w = Make({30, 5, 4});
  w.m_fTimeLimit = 10.0;  // 600 seconds
  const int32_t start = hooks.clock.Now();
  w.DoModal();
  EXPECT_EQ(w.m_bRunning, 0);
  EXPECT_EQ(w.m_bDesignFound, 1);
  // No (30, 5, 4) design is balanced (lambda = r(k - 1)/(v - 1) = 16/29) and
  // the search stays below its bound here, so only the time limit ends it.
  ASSERT_EQ(w.m_bOptimumFound, 0);
  EXPECT_GT(hooks.clock.Now() - start, 600);
  EXPECT_LE(hooks.clock.Now() - start, 602);
  ExpectSoundDesign(w.m_DesignParameters, OutputReplicateZero(w.m_DesignParameters));
}

// The driver runs the cyclic stage for a cyclic request and hands back its
// design and efficiency factor.
TEST_F(CyclicRunTest, DriverRunsTheCyclicStage) {
  struct CapturingWriter : orv::DesignOutputWriter {
    bool Write(const DesignParameters& p, orv::PlotLabelTable, std::string&) const override {
      design = Table(p.BlockSize, std::vector<int>(p.BlocksPerReplicate));
      for (int j = 0; j < p.BlockSize; ++j)
        for (int c = 0; c < p.BlocksPerReplicate; ++c) design[j][c] = g_OutputDesign[0][j][c];
      return true;
    }
    mutable Table design;
  } writer;
  orv::SetDesignOutputWriter(&writer);
  hooks.events.At(kPumpLimit, {orv::RunEventKind::Stop});
  COrvAnnRunDialog& w = Make({13, 4, 4});
  RunOptions options;
  options.bShowProgress = 0;
  DesignResults results{};
  std::string text;
  const int found = orv::ComputeDesign(nullptr, options, w.m_DesignParameters, nullptr, &results, text);
  orv::SetDesignOutputWriter(nullptr);
  EXPECT_EQ(found, 1) << text;
  EXPECT_NEAR(results.EfficiencyFactors[0], 0.8125, 1e-9);
  EXPECT_NEAR(orv::designtest::DenseEfficiencyFactor(13, writer.design), 0.8125, 1e-9);
}

}  // namespace
