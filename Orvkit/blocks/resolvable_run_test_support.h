#pragma once
// Stage-1 resolvable block runs as the driver prepares them, and what a
// statistician checks of the design they leave; for the tests and the
// benchmark.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frame/numeric/block_design_test_support.h"
#include "frame/state/message_gate.h"
#include "frame/window/hidden_run_test.h"
#include "frame/state/output_design.h"
#include "frame/window/run_dialog.h"
#include "frame/window/run_test_support.h"
#include "frame/state/shared_globals.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/run_window_ids.h"
#include "platform/test_hooks.h"

namespace orv {
namespace designtest {

// Advances the fake clock one second every thousand pumps (or every
// pumpsPerSecond), so a run meets its time limit without waiting.
class TickingEvents : public ScriptedEvents {
 public:
  explicit TickingEvents(FakeClock& clock, long pumpsPerSecond = 1000)
      : clock_(clock), pumpsPerSecond_(pumpsPerSecond) {}
  void BeginPump() override {
    ScriptedEvents::BeginPump();
    if (Pumps() % pumpsPerSecond_ == 0) clock_.Advance(1);
  }

 private:
  FakeClock& clock_;
  long pumpsPerSecond_;
};

inline void PrepareResolvableRun(CRunDialog& w, int v, int k, int r, double minutes, int seed = 444) {
  DesignParameters& p = w.m_DesignParameters;
  p.DesignType = 0;
  p.Resolvable = 1;
  p.SolutionMethod = 3;
  p.NumberTreatments = v;
  p.BlockSize = k;
  p.Replicates = r;
  p.Replications = r;
  p.BlocksPerReplicate = (v + k - 1) / k;
  p.NumberOfContiguousColumns = 1;
  p.NumberOfLongColumnGroups = 1;
  p.LongColumnGroupSizes[0] = r;
  p.NumberOfNestedGroups = 1;
  p.NestedGroupSizes[0] = v;
  p.Seed_annealing = seed;
  PrepareHiddenRun(w, 1, minutes);
}

// The r x k x b design left in g_OutputDesign: per replicate, its blocks.
inline std::vector<Table> OutputReplicates(int r, int k, int b) {
  std::vector<Table> reps(r, Table(b));
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < b; ++j)
      for (int p = 0; p < k; ++p) reps[i][j].push_back(g_OutputDesign[i][p][j]);
  return reps;
}

// Every replicate holds each of the v treatments exactly once among its
// real plots; returns the blocks of all replicates together.
inline Table ExpectCompleteReplicates(int v, const std::vector<Table>& reps, std::string* fault) {
  Table blocks;
  for (size_t i = 0; i < reps.size(); ++i) {
    std::multiset<int> seen;
    for (const auto& block : reps[i]) {
      for (int t : block)
        if (t < v) seen.insert(t);
      blocks.push_back(block);
    }
    std::multiset<int> all;
    for (int t = 0; t < v; ++t) all.insert(t);
    if (seen != all) *fault = "replicate " + std::to_string(i) + " is not a permutation";
  }
  return blocks;
}

// A hidden stage-1 run of a resolvable window per test, with a fake clock
// that ticks with the pumps (so every run meets its time limit), pop-ups off
// and the shared results cleared; configure adjusts the request.
template <typename Dialog>
class ResolvableRunFixture : public HiddenRunTest {
 protected:
  void SetUp() override {
    HiddenRunTest::SetUp();
    PumpFrom(events_);
  }

  Dialog& Run(int v, int k, int r, double minutes, int seed = 444) {
    window_ = std::make_unique<Dialog>();
    PrepareResolvableRun(*window_, v, k, r, minutes, seed);
    window_->m_RunOptions.bShowProgress = showProgress_ ? 1 : 0;
    configure_(window_->m_DesignParameters);
    window_->DoModal();
    return *window_;
  }

  // A start-up whose dense inverse outlasts the limit: the window is asked
  // every few milliseconds of work, and with a second passing per question
  // the stage ends a question or two past its 6-second limit, without a
  // design and with the reason kept for the driver.
  void ExpectStartUpStoppedAtTheLimit(int v, int k, int r) {
    TickingEvents secondPerPump(hooks.clock, 1);
    PumpFrom(secondPerPump);
    const CRunDialog& w = Run(v, k, r, 0.1);
    PumpFrom(events_);
    EXPECT_EQ(w.m_bDesignFound, 0);
    EXPECT_EQ(w.m_bTimeRanOut, 1);
    EXPECT_EQ(w.m_bRunning, 0);
    EXPECT_LE(w.ElapsedSeconds(), 8);
    EXPECT_LT(secondPerPump.Pumps(), 12);
  }

  // The run stopped at its bound: "Optimum", a stored design, and efficiency
  // factor and bound both at the known value.
  void ExpectStoppedAtOptimum(const CRunDialog& w, double efficiency, double tolerance) {
    EXPECT_EQ(w.m_bOptimumFound, 1);
    EXPECT_EQ(w.m_bDesignFound, 1);
    EXPECT_EQ(w.GetDlgItemText(IDC_STATUS), "Optimum");
    EXPECT_NEAR(g_DesignResults.EfficiencyFactors[0], efficiency, tolerance);
    EXPECT_NEAR(g_DesignResults.UpperBounds[0], efficiency, tolerance);
  }

  // Complete replicates, the efficiency factor recomputed from the blocks
  // and never above the bound; returns the replicates.
  std::vector<Table> ExpectSoundDesign(int v, int k, int r, int b) {
    std::vector<Table> reps = OutputReplicates(r, k, b);
    std::string fault;
    Table blocks = ExpectCompleteReplicates(v, reps, &fault);
    EXPECT_EQ(fault, "");
    EXPECT_NEAR(g_DesignResults.EfficiencyFactors[0], BlocksEfficiencyFactor(v, blocks), 1e-9);
    EXPECT_LE(g_DesignResults.EfficiencyFactors[0], g_DesignResults.UpperBounds[0] + 1e-9);
    return reps;
  }

  TestHooks hooks;
  TickingEvents events_{hooks.clock};
  std::function<void(DesignParameters&)> configure_ = [](DesignParameters&) {};
  bool showProgress_ = false;
  std::unique_ptr<Dialog> window_;
};

}  // namespace designtest
}  // namespace orv
