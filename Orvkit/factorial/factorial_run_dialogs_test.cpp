#include "factorial/factorial_run_dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "factorial/factorial_run_test_support.h"
#include "factorial/factorial_search_test_support.h"
#include "frame/window/hidden_run_test.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "platform/run_window_ids.h"
#include "platform/test_hooks.h"

namespace orv {
namespace {

struct Request {
  std::vector<int> levels;
  int rows, cols, r;
  bool rowColumn = false;
};

class FactorialRunTest : public designtest::HiddenRunTest {
 protected:
  void SetUp() override {
    HiddenRunTest::SetUp();
    PumpFrom(events_);
  }

  // A one-stage request as the driver hands it over, weights 1.0 and 0.25.
  CFactorialRunDialog& Make(const Request& q, int seed = 444, double minutes = 2.0) {
    if (q.rowColumn) {
      window_ = std::make_unique<CNONRESFACTROWCOLRunDialog>();
    } else {
      window_ = std::make_unique<CNONRESFACTBLOCKRunDialog>();
    }
    designtest::PrepareFactorialRun(*window_, {q.levels, q.rows, q.cols, q.r, q.rowColumn, false},
                                    1, seed, minutes);
    return *window_;
  }

  // The efficiency factors of the stored design, recounted from
  // g_OutputDesign alone.
  static std::vector<double> StoredEfficiencies(const DesignParameters& p, bool rowColumn) {
    FactorialEffects effects;
    effects.SetUp(p, {p.NumberTreatments, p.BlockSize, p.BlocksPerReplicate, p.Replications,
                      !rowColumn});
    std::vector<double> eff;
    EXPECT_TRUE(RecountEfficiencies(effects, p.BlockSize, p.BlocksPerReplicate, !rowColumn,
                                    g_OutputDesign[0], &eff));
    eff.push_back(effects.WeightedEfficiency(eff.data()));
    return eff;
  }

  // What every run must leave: r plots of each treatment, the results
  // recounted from the stored design, scores that fall by more than 1e-7.
  void ExpectSoundRun(const CFactorialRunDialog& w, bool rowColumn) {
    const DesignParameters& p = w.m_DesignParameters;
    ASSERT_EQ(w.m_bDesignFound, 1);
    std::vector<int> reps(p.NumberTreatments, 0);
    for (int i = 0; i < p.BlockSize; ++i)
      for (int j = 0; j < p.BlocksPerReplicate; ++j) ++reps[g_OutputDesign[0][i][j]];
    for (int count : reps) EXPECT_EQ(count, p.Replications);
    const std::vector<double> eff = StoredEfficiencies(p, rowColumn);
    ExpectRecordedResults(w, eff);
    ASSERT_FALSE(w.m_RecordedScores.empty());
    EXPECT_NEAR(w.m_RecordedScores.back(), (p.NumberTreatments - 1) / eff.back(), 1e-9);
  }

  TestHooks hooks;
  designtest::ProbedEvents events_;
  std::unique_ptr<CFactorialRunDialog> window_;
};

// Best designs found by enumerating every design of these sizes.
TEST_F(FactorialRunTest, SmallDesignsReachTheirBruteForceOptimum) {
  struct Case {
    Request q;
    double eps;
    std::vector<double> eff;  // empty: not checked
  };
  const Case cases[] = {
      {{{2, 2}, 2, 4, 2}, 9.0 / 14, {}},
      {{{2, 3}, 3, 4, 2}, 0.830769, {0.857143, 1.0, 0.461538}},
      {{{2, 2}, 2, 4, 2, true}, 9.0 / 14, {}},
      {{{2, 2}, 4, 2, 2, true}, 9.0 / 14, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.q.rows) + "x" + std::to_string(c.q.cols));
    SetUp();
    events_.At(20000, {RunEventKind::Stop});
    CFactorialRunDialog& w = Make(c.q);
    w.DoModal();
    ExpectSoundRun(w, c.q.rowColumn);
    const std::vector<double> eff = StoredEfficiencies(w.m_DesignParameters, c.q.rowColumn);
    EXPECT_NEAR(eff.back(), c.eps, 1e-6);
    for (size_t e = 0; e < c.eff.size(); ++e) EXPECT_NEAR(eff[e], c.eff[e], 1e-6) << e;
    if (!c.q.rowColumn && c.q.levels == std::vector<int>{2, 2}) {
      // One main effect fully efficient, the other and the interaction at 0.5.
      EXPECT_NEAR(std::min(eff[0], eff[1]), 0.5, 1e-9);
      EXPECT_NEAR(std::max(eff[0], eff[1]), 1.0, 1e-9);
      EXPECT_NEAR(eff[2], 0.5, 1e-9);
    }
    if (c.q.levels == std::vector<int>{2, 3} && !c.q.rowColumn) {
      EXPECT_NEAR(g_DesignResults.FactorialUpperBounds[0], 0.888889, 1e-6);
      EXPECT_NEAR(g_DesignResults.FactorialUpperBounds[1], 1.0, 1e-12);
    }
    TearDown();
  }
}

TEST_F(FactorialRunTest, SameSeedSameDesign) {
  auto run = [&](int seed) {
    SetUp();
    events_.At(3000, {RunEventKind::Stop});
    CFactorialRunDialog& w = Make({{2, 2, 2}, 4, 6, 3}, seed);
    w.DoModal();
    const auto outcome = designtest::RunOutcome(w, 1);
    TearDown();
    return outcome;
  };
  EXPECT_EQ(run(31), run(31));
  EXPECT_NE(run(31).first, run(32).first);
}

// Complete blocks estimate every effect with full efficiency: the start is
// the optimum and nothing is searched.
TEST_F(FactorialRunTest, CompleteBlocksAreOptimalAtTheStart) {
  CFactorialRunDialog& w = Make({{2, 2}, 4, 15, 15});
  w.DoModal();
  EXPECT_EQ(w.m_bOptimumFound, 1);
  EXPECT_EQ(w.m_bDesignFound, 1);
  EXPECT_EQ(w.GetDlgItemText(IDC_STATUS), "Optimum");
  EXPECT_EQ(w.m_RecordedScores.size(), 1u);
  EXPECT_EQ(g_ConcurrenceTableSize, 200);  // 15^2 + 1 is cut to the table
  for (int e = 0; e < 3; ++e) EXPECT_NEAR(g_DesignResults.FactorialEfficiencyFactors[e], 1.0, 1e-12);
  EXPECT_EQ(w.GetDlgItemText(IDC_BOUND_VALUE), "  1.000000");
}

TEST_F(FactorialRunTest, TitlesDuringAndAfterTheSearch) {
  struct Case {
    Request q;
    const char* during;
    const char* after;
  };
  const Case cases[] = {
      {{{2, 3}, 3, 4, 2}, "Factorial block design [6,3,2]", "Block factorial design [6,3,1]"},
      {{{2, 3}, 3, 4, 2, true}, "Factorial row column design [6,3,4 2]",
       "Row column factorial design [6,3,4 1]"},
  };
  for (const Case& c : cases) {
    SetUp();
    std::string during;
    events_.At(50, {RunEventKind::Stop});
    CFactorialRunDialog& w = Make(c.q);
    events_.probe = [&] {
      if (during.empty()) during = w.GetWindowText();
    };
    w.DoModal();
    events_.probe = nullptr;
    EXPECT_EQ(during, c.during);
    EXPECT_EQ(w.GetWindowText(), c.after);
    EXPECT_EQ(g_ConcurrenceTableSize, 5);
    TearDown();
  }
}

TEST_F(FactorialRunTest, StopDuringTheDescentKeepsTheBestDesign) {
  events_.At(4, {RunEventKind::Stop});
  CFactorialRunDialog& w = Make({{2, 3}, 3, 4, 2});
  w.DoModal();
  EXPECT_EQ(w.GetDlgItemText(IDC_STATUS), "Stopped");
  EXPECT_EQ(w.m_bRunning, 0);
  ExpectSoundRun(w, false);
  EXPECT_LT(events_.Pumps(), 10);  // no annealing after the stop
}

// 0.1 minute: the search stops at the first step after 6 whole seconds.
TEST_F(FactorialRunTest, TimeLimitStopsAfterSixWholeSeconds) {
  CFactorialRunDialog& w = Make({{2, 3}, 3, 4, 2}, 444, 0.1);
  int elapsedAtStop = -1;
  events_.probe = [&] {
    if (!w.m_bRunning && elapsedAtStop < 0) elapsedAtStop = w.ElapsedSeconds();
    hooks.clock.Advance(1);
  };
  w.DoModal();
  events_.probe = nullptr;
  EXPECT_EQ(elapsedAtStop, 7);
  ExpectSoundRun(w, false);
}

// A disconnected start is repaired by random moves; after 20 seconds the
// user is asked whether to go on, and No ends the stage without a design.
// A connected start never asks.
TEST_F(FactorialRunTest, ConnectivityQuestion) {
  bool asked = false;
  for (int seed = 1; seed < 40 && !asked; ++seed) {
    SetUp();
    hooks.boxes.clear();
    hooks.answers = {IDNO};
    SetPopupsEnabled(true);
    events_.At(5000, {RunEventKind::Stop});
    CFactorialRunDialog& w = Make({{2, 2}, 2, 4, 2}, seed);
    events_.probe = [&] { hooks.clock.Advance(30); };
    w.DoModal();
    events_.probe = nullptr;
    for (const MessageBoxCall& box : hooks.boxes) {
      if (box.text != "Continue? ") continue;
      asked = true;
      EXPECT_EQ(box.caption, "Cannot find a connected design");
      EXPECT_EQ(w.m_bDesignFound, 0);
      EXPECT_EQ(w.m_bCloseRequested, 1);
    }
    if (!asked) {
      EXPECT_EQ(w.m_bDesignFound, 1);
    }
    TearDown();
  }
  EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace orv
