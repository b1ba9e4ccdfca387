#pragma once
// Hidden runs of the spatial stages for the tests (and the benchmark), as
// the driver runs them:
// stage 1's window first (or a design written where stage 1 leaves it), then
// the spatial stage's window on the same request, each kept alive until the
// test ends; pop-ups off, fresh results, and a fake clock that ticks with the
// pumps, so every run meets its time limit without waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "blocks/resolvable_run_test_support.h"
#include "frame/records/design_parameters.h"
#include "frame/window/hidden_run_test.h"
#include "frame/state/output_design.h"
#include "frame/records/row_tables.h"
#include "frame/window/run_dialog.h"
#include "frame/window/run_test_support.h"
#include "frame/state/shared_globals.h"
#include "frame/window/spatial_record_step.h"
#include "platform/test_hooks.h"

namespace orv {
namespace spatialtest {

// The spatial fields of a request: SpatialType type with decay factor rho.
inline void SetSpatialModel(DesignParameters& p, int type, double rho) {
  p.Spatial = 1;
  p.SpatialType = type;
  p.SpatialDecayFactor = rho;
}

// The request of a resolvable block design of R replicates of b blocks of k
// plots as stage 1 runs it (solution method 3: resolvable blocks, 2: alpha),
// with a spatial model.
inline DesignParameters SpatialBlockRequest(int k, int b, int R, int solutionMethod, int type,
                                            double rho, int seed = 444) {
  CRunDialog prepared;
  designtest::PrepareResolvableRun(prepared, k * b, k, R, 0.0, seed);
  DesignParameters p = prepared.m_DesignParameters;
  p.SolutionMethod = solutionMethod;
  SetSpatialModel(p, type, rho);
  return p;
}

// g_OutputDesign as it is held now, [replicate][row][column].
inline OwnedCube<int> HeldOutputDesign() {
  const OutputDesignLayout held = HeldOutputDesignShape();
  OwnedCube<int> out(held.replicates, held.rows, held.columns);
  LoadOutputDesign(out.planes(), held.replicates, held.rows, held.columns);
  return out;
}

// Writes a design where stage 1 leaves it (and makes the generating array's
// table too when alphaArray); false when the tables cannot be made.
inline bool HoldOutputDesign(const OwnedCube<int>& design, bool alphaArray) {
  if (!AllocateOutputDesignTables(design.planeCount(), design.rowCount(), design.colCount(),
                                  alphaArray))
    return false;
  StoreOutputDesign(design);
  return true;
}

class SpatialRunTest : public designtest::HiddenRunTest {
 protected:
  void SetUp() override {
    HiddenRunTest::SetUp();
    PumpFrom(events_);
  }

  // A fresh window of type Window run as stage `stage` of request p with a
  // limit of `minutes` (fake) minutes.
  template <typename Window>
  Window& RunStage(const DesignParameters& p, int stage, double minutes) {
    windows_.push_back(std::make_unique<Window>());
    Window& w = static_cast<Window&>(*windows_.back());
    w.m_DesignParameters = p;
    designtest::PrepareHiddenRun(w, stage, minutes);
    w.DoModal();
    return w;
  }

  // Stage 1 of a block request, then the spatial stage on the design it
  // left: every block keeps its treatments and every replicate stays
  // complete, so the Block line (efficiency factor and bound) stays exactly
  // as stage 1 left it and is the one recounted from the delivered design;
  // the spatial efficiency factor is at most its bound.
  template <typename Stage1, typename Spatial>
  void ExpectTheBlockLineKept(const DesignParameters& p, double minutes) {
    const int v = p.NumberTreatments, k = p.BlockSize, b = p.BlocksPerReplicate, R = p.Replicates;
    ASSERT_EQ(RunStage<Stage1>(p, 1, minutes).m_bDesignFound, 1);
    const double efficiency = g_DesignResults.EfficiencyFactors[0];
    const double bound = g_DesignResults.UpperBounds[0];
    const std::vector<designtest::Table> before = designtest::OutputReplicates(R, k, b);
    ASSERT_EQ(RunStage<Spatial>(p, 2, minutes).m_bDesignFound, 1);
    const std::vector<designtest::Table> after = designtest::OutputReplicates(R, k, b);
    std::string fault;
    const designtest::Table blocks = designtest::ExpectCompleteReplicates(v, after, &fault);
    EXPECT_EQ(fault, "");
    auto sorted = [](std::vector<designtest::Table> replicates) {
      for (auto& replicate : replicates)
        for (auto& block : replicate) std::sort(block.begin(), block.end());
      return replicates;
    };
    EXPECT_EQ(sorted(after), sorted(before));
    EXPECT_EQ(g_DesignResults.EfficiencyFactors[0], efficiency);
    EXPECT_EQ(g_DesignResults.UpperBounds[0], bound);
    EXPECT_NEAR(efficiency, designtest::BlocksEfficiencyFactor(v, blocks), 1e-9);
    EXPECT_GT(g_DesignResults.EfficiencyFactors[1], 0.0);
    EXPECT_LE(g_DesignResults.EfficiencyFactors[1], g_DesignResults.UpperBounds[1] + 1e-9);
  }

  // A start-up whose inverse outlasts the limit, run with a second passing
  // per pump: the window is asked every few milliseconds of the inverse's
  // work, so the stage ends a question or two past its 6-second limit, or
  // at a Stop, without a design, with the time-out kept for the driver
  // (not after a Stop) and stage 1's design held as it was. holdStage1
  // puts stage 1's design where the stage reads it.
  template <typename Window>
  void ExpectStartUpStoppedByTheLimitOrStop(const DesignParameters& p,
                                            const std::function<void()>& holdStage1) {
    for (bool stop : {false, true}) {
      SCOPED_TRACE(stop ? "Stop" : "time limit");
      holdStage1();
      const OwnedCube<int> stage1 = HeldOutputDesign();
      designtest::TickingEvents secondPerPump(hooks.clock, 1);
      if (stop) secondPerPump.At(3, {RunEventKind::Stop});
      PumpFrom(secondPerPump);
      const CRunDialog& w = RunStage<Window>(p, 2, stop ? 100.0 : 0.1);
      PumpFrom(events_);
      EXPECT_EQ(w.m_bDesignFound, 0);
      EXPECT_EQ(w.m_bRunning, 0);
      EXPECT_EQ(w.m_bTimeRanOut, stop ? 0 : 1);
      EXPECT_LE(w.ElapsedSeconds(), 8);
      EXPECT_LT(secondPerPump.Pumps(), 12);
      EXPECT_TRUE(HeldOutputDesign() == stage1);
    }
  }

  TestHooks hooks;
  designtest::TickingEvents events_{hooks.clock};
  std::vector<std::unique_ptr<CRunDialog>> windows_;
};

}  // namespace spatialtest
}  // namespace orv
