/*
 * Drives CRunDialog through StepSearch, a scripted search, with the fake clock, event source, view
 * and message boxes of TestHooks. Expected step counts follow from two rules: each step advances
 * the clock by one second, and events are scheduled by pump number. ShowUpperBound makes pump 1,
 * each step makes one more, and each progress line shown adds another. Most tests run DoModal from
 * start to end, while the progress and colour tests call the display methods directly on a window
 * that was never initialised.
 */
#include "frame/window/run_dialog.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "platform/run_window_ids.h"
#include "platform/test_hooks.h"

namespace {

// A search that records a new best value at each step until the values run
// out, then keeps "annealing" without improving; one second passes per step.
class StepSearch : public CRunDialog {
 public:
  StepSearch(orv::FakeClock& clock, std::vector<double> values, double bound)
      : clock_(clock), values_(std::move(values)), bound_(bound) {}

  void RunDesign() override {
    // Keeps what the initialisation left behind, so that tests can check what was reset before the
    // search began.
    designFoundAtStart = m_bDesignFound;
    stratumAtStart[0] = g_DesignResults.StratumCriteria[0];
    // Slot 1 holds criterion 3, not criterion 1: it is one that the stage 1 reset leaves alone.
    stratumAtStart[1] = g_DesignResults.StratumCriteria[3];
    ++runs;
    if (throwOutOfMemory) throw std::bad_alloc();
    ShowUpperBound(bound_);
    size_t next = 0;
    // The cap on steps keeps a stop that fails to arrive from hanging the test.
    while (m_bRunning && steps < 10000) {
      ++steps;
      PumpMessages();
      // The pump may have handled a stop or a close; without this test the step would still record
      // a design.
      if (!m_bRunning) break;
      if (StopAtTimeLimit()) break;
      if (next < values_.size()) {
        const double value = values_[next++];
        // Set before the progress line is shown, because showing it pumps events and a stop
        // arriving there must find the design recorded.
        m_bDesignFound = 1;
        ShowProgressLine(value, bound_);
        if (bound_ - value < 1e-7) {
          m_bOptimumFound = 1;
          SetDlgItemText(orv::IDC_STATUS, "Optimum");
          StopAtOptimum();
        }
      }
      // Advancing at the end of the step means that step n sees n - 1 elapsed seconds.
      clock_.Advance(1);
    }
  }

  bool throwOutOfMemory = false;
  int designFoundAtStart = -1;
  double stratumAtStart[2] = {-1, -1};
  int runs = 0;
  long steps = 0;

 private:
  orv::FakeClock& clock_;
  std::vector<double> values_;
  double bound_;
};

class RunDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { SetPopupsEnabled(false); }
  void TearDown() override {
    SetPopupsEnabled(true);
    ReleaseOutputDesignTables();
  }
  // A stage-2 window (no allocation) with a time limit of 3 seconds.
  StepSearch& Make(std::vector<double> values, double bound = 0.8) {
    // Destroys the window of an earlier Make, so a reference returned before must not be used
    // after this call.
    search_.reset(new StepSearch(hooks.clock, std::move(values), bound));
    search_->m_nStage = 2;
    search_->m_fTimeLimit = 0.05;
    search_->m_RunOptions.bShowProgress = 0;
    return *search_;
  }
  // A stage-1 window of a resolvable block design.
  StepSearch& MakeStageOne(int v, int k, int b, int r) {
    StepSearch& s = Make({});
    s.m_nStage = 1;
    s.m_DesignParameters.Resolvable = BLOCK;
    s.m_DesignParameters.NumberTreatments = v;
    s.m_DesignParameters.BlockSize = k;
    s.m_DesignParameters.BlocksPerReplicate = b;
    s.m_DesignParameters.Replicates = r;
    return s;
  }
  orv::TestHooks hooks;
  std::unique_ptr<StepSearch> search_;
};

TEST_F(RunDialogTest, HiddenRunEndsAtItsTimeLimitWithoutMessages) {
  StepSearch& s = Make({0.5, 0.6});
  // The time limit leaves through OnCancel, hence IDCANCEL even though a design was found.
  EXPECT_EQ(s.DoModal(), IDCANCEL);
  EXPECT_EQ(s.steps, 5);  // elapsed 0..3 go on, 4 > 3 seconds stops
  EXPECT_EQ(s.m_bRunning, 0);
  EXPECT_EQ(s.m_bDesignFound, 1);
  EXPECT_EQ(s.m_bOptimumFound, 0);
  EXPECT_EQ(s.m_bCloseRequested, 0);
  EXPECT_TRUE(s.IsEnded());
  EXPECT_EQ(hooks.view.showCalls, 1);  // hidden at start, never shown
  EXPECT_FALSE(hooks.view.visible);
  EXPECT_TRUE(hooks.view.lines.empty());
  EXPECT_EQ(s.m_nProgressLines, 0);
  EXPECT_TRUE(hooks.boxes.empty());
  EXPECT_EQ(s.GetDlgItemText(orv::IDC_STATUS), "Running");
}

TEST_F(RunDialogTest, TimeLimitIsStrictAndNotInteractive) {
  StepSearch& s = Make({});
  s.m_nStartTime = hooks.clock.Now();
  hooks.clock.Advance(3);
  EXPECT_FALSE(s.TimeLimitExceeded());
  hooks.clock.Advance(1);
  EXPECT_TRUE(s.TimeLimitExceeded());
  s.m_RunOptions.bInteractiveMode = 1;
  EXPECT_FALSE(s.TimeLimitExceeded());
  EXPECT_FALSE(s.StopAtTimeLimit());
  s.m_RunOptions.bInteractiveMode = 0;
  // No search runs here, so the flag is raised by hand to show that StopAtTimeLimit clears it.
  s.m_bRunning = 1;
  EXPECT_TRUE(s.StopAtTimeLimit());
  EXPECT_EQ(s.m_bRunning, 0);
}

TEST_F(RunDialogTest, InteractiveRunIgnoresTheTimeLimitAndStopsOnStop) {
  StepSearch& s = Make({0.5});
  s.m_RunOptions.bInteractiveMode = 1;
  // Pump 1 is the bound's, pump 3 the first progress line's.
  hooks.events.At(50, {orv::RunEventKind::Stop});
  s.DoModal();
  // Step 1 makes pumps 2 and 3, the second for its progress line. From step 2 on, step n makes
  // pump n + 2, so the Stop at pump 50 is met in step 48.
  EXPECT_EQ(s.steps, 48);
  EXPECT_EQ(s.m_RunOptions.bShowProgress, 1);
  EXPECT_EQ(hooks.view.showCalls, 2);  // shown, then gone
  EXPECT_EQ(hooks.view.itemWrites.front().first, orv::IDC_BOUND_LABEL);
  EXPECT_EQ(hooks.view.lines.size(), 1u);
  EXPECT_EQ(s.m_bDesignFound, 1);  // Stop keeps the best design
  EXPECT_EQ(s.m_bCloseRequested, 0);
}

TEST_F(RunDialogTest, ReachesTheBoundAndStopsAtOptimum) {
  SetPopupsEnabled(true);
  StepSearch& s = Make({0.5, 0.75, 0.8});
  s.m_RunOptions.bInteractiveMode = 1;
  s.DoModal();
  // The third value equals the bound, so the difference is below 1e-7 and the search stops in that
  // step.
  EXPECT_EQ(s.steps, 3);
  EXPECT_EQ(s.m_bOptimumFound, 1);
  EXPECT_EQ(s.m_bDesignFound, 1);
  EXPECT_EQ(s.m_bRunning, 0);
  EXPECT_EQ(s.GetDlgItemText(orv::IDC_STATUS), "Optimum");
  EXPECT_EQ(s.GetDlgItemText(orv::IDC_BOUND_VALUE), "  0.800000");
  ASSERT_EQ(hooks.boxes.size(), 1u);
  EXPECT_EQ(hooks.boxes[0].text, "Optimum design found");
  EXPECT_EQ(hooks.boxes[0].caption, "");
  EXPECT_EQ(hooks.boxes[0].type, MB_OK);
  EXPECT_EQ(hooks.boxes[0].owner, &s);
  EXPECT_EQ(s.OnCtlColor(orv::IDC_STATUS), 0x0000FFu);  // red
}

TEST_F(RunDialogTest, CloseAnsweredNoGoesOnAndYesStops) {
  SetPopupsEnabled(true);
  StepSearch& s = Make({0.5});
  s.m_RunOptions.bInteractiveMode = 1;
  hooks.answers = {IDNO, IDYES};
  hooks.events.At(2, {orv::RunEventKind::Close});
  hooks.events.At(6, {orv::RunEventKind::Close});
  s.DoModal();
  // The close at pump 2 falls in step 1 and is answered No. Pump 3 belongs to the progress line,
  // steps 2 and 3 make pumps 4 and 5, and the close at pump 6 is answered Yes in step 4.
  EXPECT_EQ(s.steps, 4);
  ASSERT_EQ(hooks.boxes.size(), 2u);
  EXPECT_EQ(hooks.boxes[0].text, "Do you want to stop?");
  EXPECT_EQ(hooks.boxes[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(s.m_bCloseRequested, 1);
  EXPECT_EQ(s.m_bRunning, 0);
  EXPECT_EQ(s.m_bDesignFound, 1);
  EXPECT_TRUE(s.IsEnded());
}

TEST_F(RunDialogTest, CloseWhileGateIsOffIsAnsweredYes) {
  StepSearch& s = Make({0.5});
  hooks.events.At(2, {orv::RunEventKind::Close});
  s.DoModal();
  // Pump 2 is the one of step 1, and the search breaks off there before it records its value.
  EXPECT_EQ(s.steps, 1);
  EXPECT_EQ(s.m_bCloseRequested, 1);
  EXPECT_TRUE(hooks.boxes.empty());
}

TEST_F(RunDialogTest, InterruptReachesTheRunningWindow) {
  StepSearch& s = Make({0.5});
  hooks.events.At(3, {orv::RunEventKind::Move, 7, 8});
  s.m_RunOptions.bInteractiveMode = 1;
  // Interactive mode ignores the limit, so a limit of zero cannot be what ends this run.
  s.m_fTimeLimit = 0.0;
  struct Interrupter : orv::EventSource {
    orv::EventSource* inner;
    long pumps = 0;
    void BeginPump() override {
      inner->BeginPump();
      // Pump 4 is the one of step 2, after the bound, step 1 and its progress line. The interrupt
      // is raised as that pump begins, so the same pump takes it.
      if (++pumps == 4) orv::RequestInterrupt();
    }
    bool Next(orv::RunEvent& e) override { return inner->Next(e); }
    void DropPending() override { inner->DropPending(); }
  } source;
  source.inner = &hooks.events;
  orv::SetEventSource(&source);
  s.DoModal();
  // source is local to this test, so the fixture's event source is put back before source goes out
  // of scope.
  orv::SetEventSource(&hooks.events);
  EXPECT_EQ(s.steps, 2);
  EXPECT_EQ(s.m_bCloseRequested, 1);
  EXPECT_EQ(s.m_bRunStopped, 1);
  EXPECT_EQ(s.WindowX(), 7);
  EXPECT_FALSE(orv::InterruptPending());
}

// A Ctrl-C that came while no window ran (between two stages) is the run's:
// the next window takes it at its first look, before its first design.
TEST_F(RunDialogTest, InterruptBeforeTheWindowStopsItAtItsFirstLook) {
  StepSearch& s = Make({0.5});
  s.m_fTimeLimit = 1.0;
  // The request stays pending until a window pumps, so it can be made before DoModal.
  orv::RequestInterrupt();
  s.DoModal();
  EXPECT_EQ(s.steps, 0);  // taken by the pump of ShowUpperBound
  EXPECT_EQ(s.m_bDesignFound, 0);
  EXPECT_EQ(s.m_bRunStopped, 1);
  EXPECT_FALSE(orv::InterruptPending());
  // The next window runs its whole search.
  StepSearch& next = Make({0.5});
  next.m_fTimeLimit = 1.0;
  next.DoModal();
  EXPECT_EQ(next.m_bDesignFound, 1);
  EXPECT_EQ(next.m_bRunStopped, 0);
}

TEST_F(RunDialogTest, OutOfMemoryEndsTheStageWithoutDesign) {
  SetPopupsEnabled(true);
  StepSearch& s = Make({});
  s.m_bDesignFound = 1;
  s.throwOutOfMemory = true;
  // The exception thrown by RunDesign must not come out of DoModal; it turns into the message box
  // and the usual IDCANCEL.
  EXPECT_EQ(s.DoModal(), IDCANCEL);
  EXPECT_EQ(s.m_bDesignFound, 0);
  EXPECT_EQ(s.m_bRunning, 0);
  ASSERT_EQ(hooks.boxes.size(), 1u);
  EXPECT_EQ(hooks.boxes[0].text, "Not enough memory to run this design");
  EXPECT_EQ(hooks.boxes[0].caption, " ");
  EXPECT_EQ(hooks.boxes[0].type, MB_ICONHAND);
}

TEST_F(RunDialogTest, InitialisationOrder) {
  StepSearch& s = MakeStageOne(9, 3, 3, 2);
  // Stale values are planted here: the design flag and the first three criteria have to be cleared
  // before RunDesign starts, while criterion 3 has to keep its 7.0.
  s.m_bDesignFound = 1;
  s.m_DesignParameters.Spatial = 1;
  g_DesignResults.StratumCriteria[0] = 5.0;
  g_DesignResults.StratumCriteria[2] = 5.0;
  g_DesignResults.StratumCriteria[3] = 7.0;
  s.DoModal();
  EXPECT_EQ(s.runs, 1);
  EXPECT_EQ(s.designFoundAtStart, 0);
  EXPECT_EQ(s.stratumAtStart[0], 0.0);
  EXPECT_EQ(s.stratumAtStart[1], 7.0);
  EXPECT_EQ(g_DesignResults.StratumCriteria[2], 0.0);
  // The results are global, so the planted value is removed before other tests can see it.
  g_DesignResults.StratumCriteria[3] = 0.0;
  EXPECT_EQ(s.GetDlgItemText(orv::IDC_STOP), "Spatial");
  EXPECT_TRUE(s.IsDlgItemEnabled(orv::IDC_STOP));
  ASSERT_NE(g_OutputDesign, nullptr);
  EXPECT_EQ(HeldOutputDesignShape().replicates, 2);
  // Planning the tables has filled in this field of the window's own parameters, which the test
  // never set.
  EXPECT_EQ(s.m_DesignParameters.Replications, 2);
}

TEST_F(RunDialogTest, LaterStagesDoNotAllocate) {
  // Tables of a known shape stand in for those of an earlier stage; finding the same row pointer
  // after the run shows that stage 2 left them in place.
  ASSERT_TRUE(AllocateOutputDesignTables(1, 2, 2, true));
  int** first = g_OutputDesign[0];
  StepSearch& s = Make({});
  s.m_DesignParameters.NumberTreatments = 100;
  // A later stage (the spatial stage after a row-column stage) keeps the
  // stratum criteria the earlier stage left.
  g_DesignResults.StratumCriteria[0] = 5.0;
  g_DesignResults.StratumCriteria[1] = 6.0;
  g_DesignResults.StratumCriteria[2] = 7.0;
  s.DoModal();
  EXPECT_EQ(g_OutputDesign[0], first);
  EXPECT_EQ(s.GetDlgItemText(orv::IDC_STOP), "Stop");
  EXPECT_EQ(s.stratumAtStart[0], 5.0);
  EXPECT_EQ(g_DesignResults.StratumCriteria[1], 6.0);
  EXPECT_EQ(g_DesignResults.StratumCriteria[2], 7.0);
}

TEST_F(RunDialogTest, FailedAllocationSkipsTheSearch) {
  // 100000 plots in each of 100000 blocks, over 100 replicates, make 10^12 plots, so the table
  // allocation is refused and RunDesign is never entered.
  StepSearch& s = MakeStageOne(100000, 100000, 100000, 100);
  s.DoModal();
  EXPECT_EQ(s.runs, 0);
  EXPECT_EQ(s.m_bRunning, 0);
  EXPECT_EQ(s.m_bDesignFound, 0);
  EXPECT_EQ(g_OutputDesign, nullptr);
}

class ProgressTest : public RunDialogTest {
 protected:
  StepSearch& Shown() {
    StepSearch& s = Make({});
    s.m_RunOptions.bShowProgress = 1;
    // DoModal is not called, so the start time has to be set by hand for the elapsed seconds to
    // begin at 0.
    s.m_nStartTime = hooks.clock.Now();
    return s;
  }
};

TEST_F(ProgressTest, LineTexts) {
  StepSearch& s = Shown();
  hooks.clock.Advance(5);
  s.ShowProgressLine(0.75, 0.8);
  EXPECT_STREQ(s.m_szDisplay[0][0], "0.750000");
  // 100 * 0.75 / 0.8 is 93.75; the format pads it to seven characters, hence the leading space.
  EXPECT_STREQ(s.m_szDisplay[0][1], " 93.750");
  EXPECT_STREQ(s.m_szDisplay[0][2], "     5");
  EXPECT_EQ(hooks.view.Item(1011), "0.750000");
  EXPECT_EQ(hooks.view.Item(1025), " 93.750");
  EXPECT_EQ(hooks.view.Item(1033), "     5");
  EXPECT_EQ(s.m_nProgressLines, 1);
  // Bounds of 0.0 and 1e-7 both lie within the search tolerance, so both lines show 100 percent
  // instead of a huge quotient.
  s.ShowProgressLine(0.5, 0.0);
  s.ShowProgressLine(0.5, 1e-7);
  EXPECT_STREQ(s.m_szDisplay[1][1], "100.000");
  EXPECT_STREQ(s.m_szDisplay[2][1], "100.000");
  // The item ids do not rise with the rows: the percent cell of row 1 is 1029 and that of row 2 is
  // 1027. Cells therefore have to be looked up in kProgressCells, not computed.
  EXPECT_EQ(hooks.view.Item(1029), "100.000");  // line 1
  EXPECT_EQ(hooks.view.Item(1027), "100.000");  // line 2
  EXPECT_EQ(hooks.view.Item(1037), "     5");
  EXPECT_EQ(hooks.view.Item(1035), "     5");
}

TEST_F(ProgressTest, ScrollsFromTheFifthLine) {
  StepSearch& s = Shown();
  const double values[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
  for (int i = 0; i < 6; ++i) {
    s.ShowProgressLine(values[i], 1.0);
    hooks.clock.Advance(1);
    // The fifth line is the first to scroll: 0.1 drops out, 0.2 moves to row 0, and 0.5 enters row
    // 3 with its 4 elapsed seconds.
    if (i == 4) {
      EXPECT_STREQ(s.m_szDisplay[0][0], "0.200000");
      EXPECT_STREQ(s.m_szDisplay[3][0], "0.500000");
      EXPECT_STREQ(s.m_szDisplay[3][2], "     4");
    }
  }
  const char* shown[4] = {"0.300000", "0.400000", "0.500000", "0.600000"};
  for (int line = 0; line < 4; ++line) {
    EXPECT_STREQ(s.m_szDisplay[line][0], shown[line]);
    EXPECT_EQ(hooks.view.Item(orv::kProgressCells[line][0]), shown[line]);
  }
  // The counter has gone on to 6 although only four rows remain on show.
  EXPECT_EQ(s.m_nProgressLines, 6);
  EXPECT_EQ(hooks.view.lines.size(), 6u);
}

TEST_F(ProgressTest, ExtremeValuesStayInTheirCells) {
  StepSearch& s = Shown();
  // 1e300 has 301 digits before the point, so snprintf cuts the value text at 199 characters and
  // CopyCell accepts it. The tiny bound takes the 100 percent branch, so nothing overflows there.
  s.ShowProgressLine(1e300, 1e-300);
  s.ShowProgressLine(std::numeric_limits<double>::quiet_NaN(), 1.0);
  EXPECT_LT(std::string(s.m_szDisplay[0][1]).size(), 200u);
  EXPECT_EQ(std::string(s.m_szDisplay[1][0]), "     nan");
}

TEST_F(ProgressTest, NothingWithoutShowProgress) {
  StepSearch& s = Make({});
  // The call returns before it formats, writes or counts anything.
  s.ShowProgressLine(0.75, 0.8);
  EXPECT_EQ(s.m_nProgressLines, 0);
  EXPECT_TRUE(hooks.view.itemWrites.empty());
  EXPECT_EQ(s.m_szDisplay[0][0][0], '\0');
}

TEST_F(ProgressTest, UpperBoundLabels) {
  StepSearch& s = Make({});
  s.ShowUpperBound(0.75);
  EXPECT_EQ(hooks.view.Item(orv::IDC_BOUND_LABEL), "Upper bound of\naverage efficiency factor");
  EXPECT_EQ(hooks.view.Item(orv::IDC_VALUE_TITLE), "Average\nefficiency\nfactor");
  EXPECT_EQ(hooks.view.Item(orv::IDC_BOUND_VALUE), "  0.750000");
  // The labels are chosen at each call, so the same window changes its wording once Factorial is
  // set.
  s.m_DesignParameters.Factorial = 1;
  s.ShowUpperBound(1.0);
  EXPECT_EQ(hooks.view.Item(orv::IDC_BOUND_LABEL), "Upper bound for\nweighted efficiency factor");
  EXPECT_EQ(hooks.view.Item(orv::IDC_VALUE_TITLE), "Weighted\nefficiency\nfactor");
}

TEST_F(RunDialogTest, Colours) {
  StepSearch& s = Make({});
  s.m_bRunning = 1;
  EXPECT_EQ(s.OnCtlColor(orv::IDC_STATUS), 0x009600u);  // green
  s.m_bRunning = 0;
  EXPECT_EQ(s.OnCtlColor(orv::IDC_STATUS), 0x0000FFu);
  // 1013 and 1031 belong to the value and percent columns, 1039 to the time column.
  EXPECT_EQ(s.OnCtlColor(1013), 0x960000u);  // blue
  EXPECT_EQ(s.OnCtlColor(1031), 0x960000u);
  EXPECT_EQ(s.OnCtlColor(1039), 0x960096u);  // purple
  EXPECT_EQ(s.OnCtlColor(orv::IDC_TIME_TITLE), 0x960096u);
  EXPECT_EQ(s.OnCtlColor(orv::IDC_BANNER), 0u);
}

}  // namespace
