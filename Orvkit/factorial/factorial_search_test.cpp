#include "factorial/factorial_search.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "factorial/factorial_search_test_support.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "platform/clock.h"
#include "platform/run_window_ids.h"
#include "platform/test_hooks.h"

namespace orv {
namespace {

TEST(FactorialSearchOptions, TheLoopsValues) {
  FactorialSearchOptions o;
  o.moves = 20000;
  EXPECT_EQ(FactorialDescentOptions(o).steps, 10000);
  EXPECT_FALSE(FactorialDescentOptions(o).restarted);

  // A descent without a gain leaves the fallbacks 10 and 0.0001.
  DescentResult none;
  none.largest = 10.0;
  none.smallest = 0.0001;
  o.moves = 276;
  const AnnealingOptions a = FactorialAnnealingOptions(o, none);
  EXPECT_EQ(a.T0, 100.0);
  EXPECT_EQ(a.Tstart, 100.0);
  EXPECT_EQ(a.dmin, 0.0001);
  EXPECT_EQ(a.p, 1e-7);
  EXPECT_EQ(a.trials, 443);
  EXPECT_EQ(a.coldestTrials, 276);
  EXPECT_EQ(a.levelEndCap, 500);
  EXPECT_EQ(a.alpha, 0.3);
  EXPECT_EQ(a.f, 1.0);
  EXPECT_TRUE(a.extraTrial);
  EXPECT_TRUE(a.drawInSystematic);
  EXPECT_EQ(a.record, RecordRule::kBelowBest);

  // The annealing's record starts at the last recorded design, or at none
  // (999999) when the descent recorded nothing.
  EXPECT_EQ(a.startReference, kNoLevelRecord);
  EXPECT_EQ(FactorialAnnealingOptions(o, none, 12.5).startReference, 12.5);

  // The resolvable classes take the trials in the ratio form; the
  // row-column class ends a level at trial min(n - 1, 1000).
  FactorialSearchOptions rc;
  rc.kind = SearchKind::kResolvableFactorialRowColumn;
  rc.moves = 132;
  rc.levelEndCap = 1000;
  rc.ratioTrialCount = true;
  EXPECT_EQ(FactorialAnnealingOptions(rc, none).trials, 211);
  EXPECT_EQ(FactorialAnnealingOptions(rc, none).levelEndCap, 1000);

  // A walk longer than an int holds is cut to the largest int.
  o.moves = int64_t(5000000000);
  EXPECT_EQ(FactorialAnnealingOptions(o, none).coldestTrials, INT_MAX);
  EXPECT_EQ(FactorialAnnealingOptions(o, none).trials, INT_MAX);
}

// A class whose every move is refused: counts the proposals.
class RefusingMoves : public FactorialClassMoves {
 public:
  void InterchangeTreatments(bool) override { ++proposals; }
  bool EvaluateInterchange(double**, double**) override { return false; }
  void ApplyInterchange() override {}
  void ResetCounters() override {}
  void StartDescentWalk() override {}
  void StoreDesign() override { ++stored; }
  int proposals = 0;
  int stored = 0;
};

class FactorialLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPopupsEnabled(false);
    g_DesignResults = DesignResults{};
    dialog.m_DesignParameters = FactorialRequest({2, 3});
    dialog.m_bRunning = 1;
    dialog.m_fTimeLimit = 2.0;
    dialog.m_nStartTime = NowSeconds();
    dialog.m_RunOptions.bShowProgress = 1;
    effects.SetUp(dialog.m_DesignParameters, {6, 3, 4, 2, true});
    for (int i = 0; i < 6; ++i) M[i][i] = 1.0;  // any inverse will do
  }
  void TearDown() override { SetPopupsEnabled(true); }

  TestHooks hooks;
  CRunDialog dialog;
  RunDialogSearchWindow window{dialog};
  FactorialEffects effects;
  OwnedRows<double> M{6, 6};
  RefusingMoves ops;
};

// N = 20000: the descent proposes 10000 moves and ends with the window
// still running and the status as it was.
TEST_F(FactorialLoopTest, DescentOfTwentyThousandMovesProposesTenThousand) {
  FactorialRecorder recorder(dialog, window, effects);
  FactorialMoves loop(effects, 2, M.rows(), ops, recorder);
  FactorialSearchOptions o;
  o.moves = 20000;
  const DescentResult d = RunInterchangeDescent(window, loop, FactorialDescentOptions(o), 1.0);
  EXPECT_EQ(ops.proposals, 10000);
  EXPECT_EQ(dialog.m_bRunning, 1);
  EXPECT_EQ(dialog.GetDlgItemText(IDC_STATUS), "");
  EXPECT_EQ(10 * d.largest, 100.0);
}

// A Stop taken in the pumps of the bound or the progress line keeps the
// design out: nothing stored, no results, no "Optimum" even at the bound.
TEST_F(FactorialLoopTest, AStopBeforeTheStoreKeepsTheDesignOut) {
  for (long pump : {1L, 2L}) {
    SetUp();
    hooks.events.At(pump, {RunEventKind::Stop});
    FactorialRecorder recorder(dialog, window, effects);
    const double full[] = {1.0, 1.0, 1.0};
    recorder.Record(5.0, full, [&] { ops.StoreDesign(); });
    EXPECT_EQ(ops.stored, 0);
    EXPECT_EQ(dialog.m_bDesignFound, 0);
    EXPECT_EQ(dialog.m_bOptimumFound, 0);
    EXPECT_NE(dialog.GetDlgItemText(IDC_STATUS), "Optimum");
    EXPECT_EQ(g_DesignResults.FactorialEfficiencyFactors[0], 0.0);
  }
  // Without the Stop the same record is stored and is the optimum.
  SetUp();
  FactorialRecorder recorder(dialog, window, effects);
  const double full[] = {1.0, 1.0, 1.0};
  recorder.Record(5.0, full, [&] { ops.StoreDesign(); });
  EXPECT_EQ(ops.stored, 1);
  EXPECT_EQ(dialog.m_bDesignFound, 1);
  EXPECT_EQ(dialog.m_bOptimumFound, 1);
  EXPECT_EQ(dialog.GetDlgItemText(IDC_STATUS), "Optimum");
  EXPECT_EQ(g_DesignResults.FactorialEfficiencyFactors[2], 1.0);
}

}  // namespace
}  // namespace orv
