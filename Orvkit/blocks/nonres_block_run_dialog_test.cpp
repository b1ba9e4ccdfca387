#include "blocks/nonres_block_run_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frame/numeric/block_design_test_support.h"
#include "blocks/block_run_expectations.h"
#include "blocks/block_run_test_support.h"
#include "blocks/nonres_block_run_test_support.h"
#include "blocks/nonres_block_search.h"
#include "blocks/resolvable_run_test_support.h"
#include "frame/driver/compute_driver.h"
#include "frame/driver/driver_test_doubles.h"
#include "frame/records/force_general_search.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "frame/driver/compute_driver.h"
#include "frame/driver/driver_test_doubles.h"
#include "frame/records/force_general_search.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "platform/message_box.h"
#include "platform/run_window_ids.h"
#include "platform/runtime_random.h"
#include "platform/test_hooks.h"

namespace {

using orv::designtest::ExpectSoundDesign;
using orv::designtest::OutputReplicateZero;
using orv::designtest::Table;

using Request = orv::designtest::BlockSizes;

std::string Key(Request q) {
  return "(" + std::to_string(q.v) + "," + std::to_string(q.k) + "," + std::to_string(q.r) + ")";
}

// Stops the window at a given pump so no test can run on without end.
constexpr long kPumpLimit = 400000;

class NonResBlockRunTest : public orv::designtest::BlockRunTest<CNONRESBLOCKRunDialog, 3> {
};

// Every catalogue key, primal and dual, starts from its stored design, which
// is at the bound: "Optimum" at once, no message, and no random draw after
// the window's seeding. E = lambda v / (r k) for a primal key and
// (b - 1) / ((v - 1) / E + b - v) for the dual of a (v, k, r) design.
TEST_F(NonResBlockRunTest, EveryCatalogueKeyStartsAtItsBound) {
  struct Case {
    Request q;
    double efficiency;
  };
  const Case cases[] = {
      {{10, 3, 9}, 0.7407407},  {{30, 9, 3}, 0.9020218},  {{10, 5, 9}, 0.8888889},
      {{18, 9, 5}, 0.9379310},  {{10, 6, 9}, 0.9259259},  {{15, 9, 6}, 0.9510870},
      {{10, 4, 6}, 0.8333333},  {{15, 6, 4}, 0.8860759},  {{10, 2, 9}, 0.5555556},
      {{45, 9, 2}, 0.8593750},  {{10, 9, 9}, 0.9876543},  {{11, 5, 5}, 0.88},
      {{11, 6, 6}, 0.9166667},  {{11, 2, 10}, 0.55},      {{55, 10, 2}, 0.8684211},
      {{11, 10, 10}, 0.99},     {{13, 3, 6}, 0.7222222},  {{26, 6, 3}, 0.8441558},
      {{13, 9, 9}, 0.9629630},  {{15, 3, 7}, 0.7142857},  {{35, 7, 3}, 0.8585859},
      {{15, 7, 7}, 0.9183673},  {{15, 8, 8}, 0.9375},     {{16, 4, 5}, 0.8},
      {{20, 5, 4}, 0.8351648},  {{16, 6, 6}, 0.8888889},  {{16, 6, 9}, 0.8888889},
      {{24, 9, 6}, 0.9246231},  {{16, 10, 10}, 0.96},     {{19, 3, 9}, 0.7037037},
      {{57, 9, 3}, 0.8807947},  {{19, 9, 9}, 0.9382716},  {{19, 10, 10}, 0.95},
      {{21, 5, 5}, 0.84},       {{21, 7, 10}, 0.9},       {{30, 10, 7}, 0.9288256},
      {{25, 5, 6}, 0.8333333},  {{30, 6, 5}, 0.8579882},  {{25, 4, 8}, 0.78125},
      {{50, 8, 4}, 0.8793970},  {{25, 9, 9}, 0.9259259},  {{28, 4, 9}, 0.7777778},
      {{63, 9, 4}, 0.8893443},  {{28, 7, 9}, 0.8888889},  {{36, 9, 7}, 0.9120521},
      {{31, 6, 6}, 0.8611111},  {{31, 10, 10}, 0.93},     {{37, 9, 9}, 0.9135802},
      {{41, 5, 10}, 0.82},      {{82, 10, 5}, 0.9022005}, {{49, 7, 8}, 0.875},
      {{56, 8, 7}, 0.8891455},  {{57, 8, 8}, 0.890625},   {{64, 8, 9}, 0.8888889},
      {{72, 9, 8}, 0.9001585},  {{73, 9, 9}, 0.9012346},  {{81, 9, 10}, 0.9},
      {{90, 10, 9}, 0.9091941}, {{91, 10, 10}, 0.91},
  };
  static_assert(sizeof cases / sizeof cases[0] == orv::kStoredDesignKeyCount, "every key once");
  for (const Case& c : cases) {
    SCOPED_TRACE(Key(c.q));
    SetUp();
    ASSERT_EQ(orv::ForceGeneralSearch(c.q.v, c.q.k, c.q.r), 1);
    hooks.events.At(kPumpLimit, {orv::RunEventKind::Stop});
    CNONRESBLOCKRunDialog& w = Make(c.q, 321);
    w.DoModal();
    const int nextDraw = orv::Rand();
    orv::Srand(321);
    EXPECT_EQ(nextDraw, orv::Rand()) << "a random number was drawn after the seeding";
    EXPECT_EQ(w.m_bOptimumFound, 1);
    EXPECT_EQ(w.m_bDesignFound, 1);
    EXPECT_EQ(w.GetDlgItemText(orv::IDC_STATUS), "Optimum");
    EXPECT_TRUE(hooks.boxes.empty());
    EXPECT_NEAR(g_DesignResults.EfficiencyFactors[0], c.efficiency, 5e-8);
    EXPECT_NEAR(g_DesignResults.UpperBounds[0], g_DesignResults.EfficiencyFactors[0], 1e-7);
    ExpectSoundDesign(w.m_DesignParameters, OutputReplicateZero(w.m_DesignParameters));
    TearDown();
  }
}

TEST_F(NonResBlockRunTest, DualStartsFromTheTransposedDesign) {
  CNONRESBLOCKRunDialog& w = Make({30, 9, 3});
  w.DoModal();
  const Table design = OutputReplicateZero(w.m_DesignParameters);
  ASSERT_EQ(design.size(), 9u);
  ASSERT_EQ(design[0].size(), 10u);
  // Any two of the 10 blocks share exactly 2 treatments.
  Table shared = orv::designtest::Concurrences(10, orv::designtest::TransposeDesign(30, design));
  for (int x = 0; x < 10; ++x)
    for (int y = x + 1; y < 10; ++y) EXPECT_EQ(shared[x][y], 2) << x << "," << y;
}

// Searched designs known to be optimal reach their bound from a random start.
TEST_F(NonResBlockRunTest, RandomStartsReachKnownOptima) {
  struct Case {
    Request q;
    double efficiency;
  };
  const Case cases[] = {
      {{7, 3, 3}, 7.0 / 9.0},    // the Fano plane (not stored)
      {{9, 3, 4}, 0.75},         // the affine plane of order 3
      {{6, 3, 5}, 0.8},          // the balanced (6, 3, 5) design, lambda 2
      {{8, 4, 7}, 6.0 / 7.0},    // the balanced (8, 4, 7) design, lambda 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Key(c.q));
    SetUp();
    ASSERT_EQ(orv::ForceGeneralSearch(c.q.v, c.q.k, c.q.r), 0);
    hooks.events.At(kPumpLimit, {orv::RunEventKind::Stop});
    CNONRESBLOCKRunDialog& w = Make(c.q);
    w.DoModal();
    EXPECT_EQ(w.m_bOptimumFound, 1);
    EXPECT_EQ(w.GetDlgItemText(orv::IDC_STATUS), "Optimum");
    EXPECT_NEAR(g_DesignResults.EfficiencyFactors[0], c.efficiency, 1e-7);
    ExpectSoundDesign(w.m_DesignParameters, OutputReplicateZero(w.m_DesignParameters));
    TearDown();
  }
}

TEST_F(NonResBlockRunTest, SameSeedSameDesign) {
  // (15, 4, 4) has no balanced design: the search runs until it is stopped.
  Table first, second;
  for (Table* out : {&first, &second}) {
    SetUp();
    orv::TestHooks local;
    local.events.At(30000, {orv::RunEventKind::Stop});
    CNONRESBLOCKRunDialog& w = Make({15, 4, 4}, 99);
    w.DoModal();
    EXPECT_EQ(w.m_bOptimumFound, 0);
    EXPECT_EQ(w.m_bDesignFound, 1);
    *out = OutputReplicateZero(w.m_DesignParameters);
    ExpectSoundDesign(w.m_DesignParameters, *out);
    TearDown();
  }
  EXPECT_EQ(first, second);
}

TEST_F(NonResBlockRunTest, NestedDesignsNeverReportOptimum) {
  // The stored (10, 3, 9) design is at the bound, but a nested search goes
  // on for its group balance.
  hooks.events.At(20000, {orv::RunEventKind::Stop});
  CNONRESBLOCKRunDialog& w = Make({10, 3, 9});
  DesignParameters& p = w.m_DesignParameters;
  p.Nested = 1;
  p.NumberOfNestedGroups = 2;
  p.NestedGroupSizes[0] = 5;
  p.NestedGroupSizes[1] = 5;
  w.DoModal();
  EXPECT_EQ(w.m_bOptimumFound, 0);
  EXPECT_EQ(w.m_bDesignFound, 1);
  EXPECT_NE(w.GetDlgItemText(orv::IDC_STATUS), "Optimum");
  const Table design = OutputReplicateZero(p);
  ExpectSoundDesign(p, design);
}

TEST_F(NonResBlockRunTest, TitlesStopTextAndConcurrenceClasses) {
  struct Case {
    Request q;
    int twoStage;
    int classes;
  };
  for (Case c : {Case{{7, 3, 3}, 0, 10}, Case{{7, 3, 3}, 1, 10}, Case{{7, 2, 16}, 0, 200}}) {
    SCOPED_TRACE(Key(c.q));
    SetUp();
    hooks.events.At(2000, {orv::RunEventKind::Stop});
    CNONRESBLOCKRunDialog& w = Make(c.q);
    w.m_DesignParameters.TwoStage = c.twoStage;
    w.m_DesignParameters.DesignType = c.twoStage;
    w.DoModal();
    EXPECT_EQ(g_ConcurrenceTableSize, c.classes);
    EXPECT_EQ(w.GetDlgItemText(orv::IDC_STOP), c.twoStage ? "Stage 2" : "Stop");
    // Replications while searching; the stage leaves Replicates (1) after.
    EXPECT_EQ(w.GetWindowText(), "Block design [" + std::to_string(c.q.v) + "," +
                                     std::to_string(c.q.k) + ",1]");
    TearDown();
  }
}

// A start that cannot be connected (one replicate: validation refuses such
// requests, the window copes with them all the same) keeps drawing random
// interchanges; the clock moves 1 s per pump here.
class ClockPerPump : public orv::EventSource {
 public:
  explicit ClockPerPump(orv::FakeClock& clock) : clock_(clock) {}
  void BeginPump() override {
    clock_.Advance(1);
    ++pumps;
  }
  bool Next(orv::RunEvent&) override { return false; }
  void DropPending() override {}
  long pumps = 0;

 private:
  orv::FakeClock& clock_;
};

TEST_F(NonResBlockRunTest, DisconnectedStartEndsAtTheTimeLimitWithoutDesign) {
  ClockPerPump clock(hooks.clock);
  orv::SetEventSource(&clock);
  CNONRESBLOCKRunDialog& w = Make({6, 3, 1});
  w.m_fTimeLimit = 1.0;  // minutes
  w.DoModal();
  orv::SetEventSource(nullptr);
  EXPECT_EQ(w.m_bDesignFound, 0);
  EXPECT_EQ(w.m_bRunning, 0);
  EXPECT_EQ(g_DesignResults.EfficiencyFactors[0], 0.0);
  // Non-interactive: every 20 s the gate answers Yes without asking.
  EXPECT_LT(clock.pumps, 200);
  EXPECT_GT(clock.pumps, 55);
}

// The start-up inverse and products of 400 treatments ask the window every
// few milliseconds of work: with a second per pump a 6-second limit ends the
// stage inside them, without a design and with the reason kept for the driver.
TEST_F(NonResBlockRunTest, StartUpStopsAtTheTimeLimit) {
  ClockPerPump clock(hooks.clock);
  orv::SetEventSource(&clock);
  CNONRESBLOCKRunDialog& w = Make({400, 4, 4});
  w.m_fTimeLimit = 0.1;
  w.DoModal();
  orv::SetEventSource(nullptr);
  EXPECT_EQ(w.m_bDesignFound, 0);
  EXPECT_EQ(w.m_bTimeRanOut, 1);
  EXPECT_LE(w.ElapsedSeconds(), 8);
  EXPECT_LT(clock.pumps, 12);
}

// The tables of 1,000 treatments in 1,000 blocks of 2 (64 MB, some eight
// questions' work) are filled with the window's poll, a second passing per
// pump: a 3-second limit or a Stop ends the stage while they are filled,
// before its bound is shown, without a design.
TEST_F(NonResBlockRunTest, TableFillStopsAtTheTimeLimitOrStop) {
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "Stop" : "time limit");
    orv::designtest::TickingEvents secondPerPump(hooks.clock, 1);
    if (stop) secondPerPump.At(2, {orv::RunEventKind::Stop});
    orv::SetEventSource(&secondPerPump);
    g_DesignResults.UpperBounds[0] = 0.0;
    CNONRESBLOCKRunDialog& w = Make({1000, 2, 2});
    w.m_fTimeLimit = stop ? 100.0 : 0.05;
    w.DoModal();
    orv::SetEventSource(nullptr);
    EXPECT_EQ(w.m_bDesignFound, 0);
    EXPECT_EQ(w.m_bRunning, 0);
    EXPECT_EQ(w.m_bTimeRanOut, stop ? 0 : 1);
    EXPECT_EQ(g_DesignResults.UpperBounds[0], 0.0);
    EXPECT_LE(secondPerPump.Pumps(), stop ? 2 : 5);
  }
}

// Every table is counted before any is allocated: 200 treatments in 40,000
// blocks of 2 would need three 40,000 x 40,000 tables of doubles (38 GB), and
// the run is refused at once; 6,000 blocks (0.9 GB in all) fit.
TEST_F(NonResBlockRunTest, TablesBeyondTheCapAreRefusedBeforeAllocation) {
  CNONRESBLOCKRunDialog& w = Make({200, 2, 400});
  w.DoModal();
  EXPECT_EQ(w.m_bOutOfMemory, 1);
  EXPECT_EQ(w.m_bDesignFound, 0);
  orv::NonResBlockSizes fits;
  fits.v = 200;
  fits.k = 2;
  fits.b = 6000;
  fits.r = 60;
  EXPECT_TRUE(orv::NonResBlockSearch::TablesFit(fits));
  fits.b = 9000;
  fits.r = 90;
  EXPECT_FALSE(orv::NonResBlockSearch::TablesFit(fits));
}

TEST_F(NonResBlockRunTest, DisconnectedStartEndsOnNo) {
  SetPopupsEnabled(true);
  ClockPerPump clock(hooks.clock);
  orv::SetEventSource(&clock);
  hooks.answers = {IDYES, IDNO};
  CNONRESBLOCKRunDialog& w = Make({6, 3, 1});
  w.m_RunOptions.bInteractiveMode = 1;  // no time limit: only the question ends it
  w.DoModal();
  orv::SetEventSource(nullptr);
  ASSERT_EQ(hooks.boxes.size(), 2u);
  for (const orv::MessageBoxCall& box : hooks.boxes) {
    EXPECT_EQ(box.text, "Continue? ");
    EXPECT_EQ(box.caption, "Cannot find a connected design");
    EXPECT_EQ(box.type, MB_YESNO);
  }
  EXPECT_EQ(w.m_bDesignFound, 0);
  EXPECT_EQ(w.m_bCloseRequested, 1);
  // No efficiency from the singular matrix: nothing recorded, no progress.
  EXPECT_EQ(g_DesignResults.EfficiencyFactors[0], 0.0);
  EXPECT_TRUE(hooks.view.lines.empty());
  EXPECT_NEAR(clock.pumps, 42, 2);
}

// Through the driver: (10, 4, 6) asked as a cyclic design is a catalogue key
// and goes to the general search, which starts from the stored design.
TEST_F(NonResBlockRunTest, CatalogueKeyRoutedFromTheCyclicMethod) {
  DesignParameters p;
  p.DesignType = 0;
  p.Resolvable = 0;
  p.SolutionMethod = 1;
  p.NumberTreatments = 10;
  p.BlockSize = 4;
  p.BlocksPerReplicate = 15;
  p.Replicates = 1;
  p.Replications = 6;
  p.LongColumnGroupSizes[0] = 1;
  p.NestedGroupSizes[0] = 10;
  p.FactorLevels[0] = 10;
  RunOptions options;
  options.fTimeStage1 = 1.0;
  DesignResults results;
  std::string error;
  orv::testing::LabellingWriter writer;
  orv::SetDesignOutputWriter(&writer);
  const int found = orv::ComputeDesign(nullptr, options, p, nullptr, &results, error);
  orv::SetDesignOutputWriter(nullptr);
  EXPECT_EQ(found, 1) << error;
  EXPECT_NEAR(results.EfficiencyFactors[0], 0.8333333, 5e-8);
  EXPECT_NEAR(results.UpperBounds[0], 0.8333333, 5e-8);
}

}  // namespace
