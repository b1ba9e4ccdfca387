#include "frame/window/run_window_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "frame/state/message_gate.h"
#include "frame/state/shared_globals.h"
#include "frame/records/test_tables.h"
#include "platform/run_window_ids.h"
#include "platform/runtime_random.h"
#include "platform/test_hooks.h"

namespace orv {
namespace {

// A walk on 0..20 run by the real skeleton inside a run window: a move steps
// the value down (systematic) or one up or down (random); the objective is
// the value and the efficiency 1 / (1 + value). One second passes per move.
class WalkSearch : public CRunDialog, public InterchangeMoves {
 public:
  WalkSearch(FakeClock& clock, double bound) : clock_(clock), bound_(bound) {}

  void RunDesign() override {
    RunDialogSearchWindow window(*this);
    window_ = &window;
    Srand(5);
    DescentOptions descent;
    descent.steps = 4;  // leaves the walk above 0
    const DescentResult d = RunInterchangeDescent(window, *this, descent, value_);
    if (m_bRunning && !m_bOptimumFound) {
      AnnealingOptions annealing;
      annealing.T0 = 10 * d.largest;
      annealing.dmin = d.smallest;
      annealing.trials = 20;
      annealing.coldestTrials = 20;
      RunInterchangeAnnealing(window, *this, annealing, value_);
    }
    window_ = nullptr;
  }

  Proposal Propose(bool systematic, double* value) override {
    clock_.Advance(1);
    step_ = systematic ? -1 : (Rand() % 2 ? 1 : -1);
    const int next = value_ + step_;
    if (next < 0 || next > 20) return Proposal::kInvalid;
    *value = next;
    return Proposal::kValid;
  }
  bool Accept(double) override {
    value_ += step_;
    return true;
  }
  bool RecordBest(double value) override {
    RecordBestDesign(*window_, 1.0 / (1.0 + value), bound_, [this] { stored = value_; }, [] {});
    return true;
  }
  void ResetCounters() override {}

  int value_ = 12;
  int stored = -1;

 private:
  FakeClock& clock_;
  double bound_;
  int step_ = 0;
  RunDialogSearchWindow* window_ = nullptr;
};

class RunWindowServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { SetPopupsEnabled(false); }
  void TearDown() override { SetPopupsEnabled(true); }
  WalkSearch& Make(double bound, double minutes) {
    search_ = std::make_unique<WalkSearch>(hooks.clock, bound);
    search_->m_nStage = 2;
    search_->m_fTimeLimit = minutes;
    search_->m_RunOptions.bShowProgress = 1;
    return *search_;
  }
  TestHooks hooks;
  std::unique_ptr<WalkSearch> search_;
};

TEST_F(RunWindowServicesTest, SearchInWindowStopsAtOptimum) {
  WalkSearch& s = Make(1.0, 100.0);
  s.DoModal();
  EXPECT_EQ(s.m_bRunning, 0);
  EXPECT_EQ(s.m_bOptimumFound, 1);
  EXPECT_EQ(s.m_bDesignFound, 1);
  EXPECT_EQ(s.stored, 0);
  EXPECT_EQ(s.GetDlgItemText(IDC_STATUS), "Optimum");
  ASSERT_FALSE(hooks.view.lines.empty());
  EXPECT_EQ(hooks.view.lines.back()[0], "1.000000");
}

TEST_F(RunWindowServicesTest, SearchInWindowEndsAtTimeLimit) {
  WalkSearch& s = Make(2.0, 0.5);  // an unreachable bound, 30 seconds
  s.DoModal();
  EXPECT_EQ(s.m_bRunning, 0);
  EXPECT_EQ(s.m_bOptimumFound, 0);
  EXPECT_EQ(s.m_bDesignFound, 1);
  // One second per trial: the limit is seen at the first time test after 30
  // seconds, which the annealing makes once every pollInterval trials.
  EXPECT_GE(s.ElapsedSeconds(), 31);
  EXPECT_LT(s.ElapsedSeconds(), 31 + AnnealingOptions().pollInterval);
  EXPECT_EQ(s.GetDlgItemText(IDC_STATUS), "Running");
}

TEST_F(RunWindowServicesTest, StopDuringDescentShowsStopped) {
  WalkSearch& s = Make(2.0, 100.0);
  hooks.events.At(2, {RunEventKind::Stop});
  s.DoModal();
  EXPECT_EQ(s.m_bRunning, 0);
  EXPECT_EQ(s.GetDlgItemText(IDC_STATUS), "Stopped");
  EXPECT_EQ(s.value_, 11);  // one step: its progress line pumps first
}

TEST_F(RunWindowServicesTest, LevelBeyondColdestEndsTheProcess) {
  WalkSearch& s = Make(1.0, 1.0);
  RunDialogSearchWindow window(s);
  try {
    window.AnnealingLevelExceeded();
    FAIL() << "no fatal exit";
  } catch (const FatalExitCalled& e) {
    EXPECT_EQ(e.code, 1);
    EXPECT_STREQ(e.what(), "Simulated annealing level exceeded. Contact supplier");
  }
}

TEST_F(RunWindowServicesTest, ConcurrenceFrequenciesStayInsideTheTable) {
  WalkSearch& s = Make(1.0, 1.0);
  s.m_DesignParameters.DesignType = 0;
  testing::IntTable first = {{0, 199, 3}, {199, 0, 3}, {3, 3, 0}};
  const int saved = g_ConcurrenceTableSize;
  g_ConcurrenceTableSize = 1000;  // beyond the table: only 200 classes kept
  CountConcurrenceFrequencies(s, 3, first.rows(), first.rows());
  EXPECT_EQ(g_DesignResults.ConcurrenceCounts[1][199], 1);
  EXPECT_EQ(g_DesignResults.ConcurrenceCounts[1][3], 2);
  EXPECT_EQ(g_DesignResults.ConcurrenceCounts[0][3], 0);
  g_ConcurrenceTableSize = saved;
}

// Events that let a second pass at every pump.
class TickingEvents : public EventSource {
 public:
  explicit TickingEvents(FakeClock& clock) : clock_(clock) {}
  void BeginPump() override { clock_.Advance(1); }
  bool Next(RunEvent&) override { return false; }
  void DropPending() override {}

 private:
  FakeClock& clock_;
};

// A window's inverse asks the window after every pivot step here (each a
// whole poll interval of work): with a second passing per question, an
// inverse far longer than the limit ends at the first question past it,
// with the window stopped and no design; Stop reaches it the same way.
TEST_F(RunWindowServicesTest, InverseThroughTheWindowStopsAtTheTimeLimitOrStop) {
  WalkSearch& s = Make(1.0, 0.05);  // 3 seconds
  s.m_bRunning = 1;
  s.m_nStartTime = hooks.clock.Now();
  TickingEvents ticking(hooks.clock);
  SetEventSource(&ticking);
  const int n = 1500;  // 2 n^2 operations per pivot step: above one interval
  ASSERT_GE(2 * int64_t{n} * n, kWorkPollInterval);
  testing::DoubleTable M(n, n);
  for (int i = 0; i < n; ++i) M[i][i] = 2.0;
  EXPECT_EQ(GaussJordanInverse(s, n, M.rows()), kInverseInterrupted);
  SetEventSource(&hooks.events);
  EXPECT_EQ(s.m_bRunning, 0);
  EXPECT_EQ(s.m_bTimeRanOut, 1);
  EXPECT_EQ(s.ElapsedSeconds(), 4);
  EXPECT_EQ(M[0][0], 2.0);  // far from done (the last pivots come first)

  s.m_bRunning = 1;
  s.m_fTimeLimit = 100.0;
  hooks.events.At(hooks.events.Pumps() + 3, {RunEventKind::Stop});
  EXPECT_EQ(GaussJordanInverse(s, n, M.rows()), kInverseInterrupted);
  EXPECT_EQ(s.m_bRunning, 0);
  EXPECT_EQ(M[0][0], 2.0);
}

TEST_F(RunWindowServicesTest, InverseAndInteractionBoundsThroughTheWindow) {
  WalkSearch& s = Make(1.0, 1.0);
  testing::DoubleTable M = {{4.0}};
  EXPECT_EQ(GaussJordanInverse(s, 1, M.rows()), 0);
  EXPECT_EQ(M[0][0], 0.25);
  EXPECT_EQ(s.m_bDesignFound, 0);

  g_DesignResults.FactorialUpperBounds[0] = 1.0;
  g_DesignResults.FactorialUpperBounds[1] = 1.0;
  const int levels[] = {3, 3};
  double out = 0.0;
  InteractionUpperBounds(1, 9, 3, 3, 2, 2, levels, 0.0, &out);
  EXPECT_NEAR(g_DesignResults.FactorialUpperBounds[2], 0.5, 5e-7);
  EXPECT_EQ(out, 1.0);
}

}  // namespace
}  // namespace orv
