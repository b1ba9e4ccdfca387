// The factorial alpha window: CRESALPHAFACTBLOCKRunDialog run as the driver
// runs it, its designs checked from g_OutputDesign alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "factorial/factorial_alpha_test_support.h"
#include "factorial/factorial_run_dialogs.h"
#include "factorial/factorial_run_test_support.h"
#include "frame/window/hidden_run_test.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "frame/numeric/upper_bounds.h"
#include "platform/run_window_ids.h"
#include "platform/test_hooks.h"

namespace orv {
namespace {

using AlphaRequest = designtest::FactorialAlphaRun;

class FactorialAlphaRunTest : public designtest::HiddenRunTest {
 protected:
  void SetUp() override {
    HiddenRunTest::SetUp();
    PumpFrom(events_);
  }

  // A one-stage request as the driver hands it over, weights 1.0 and 0.25.
  CFactorialRunDialog& Make(const AlphaRequest& q, int seed = 444, double minutes = 2.0) {
    window_ = std::make_unique<CRESALPHAFACTBLOCKRunDialog>();
    designtest::PrepareFactorialAlphaRun(*window_, q, seed, minutes);
    return *window_;
  }

  // The stored design's efficiency factors (requested effect order) by the
  // projector method, and its arithmetic weighted efficiency last.
  static std::vector<double> StoredEfficiencies(const DesignParameters& p) {
    std::vector<double> eff;
    EXPECT_TRUE(ProjectorEfficiencies(p, p.BlockSize, p.BlocksPerReplicate, p.Replicates,
                                      g_OutputDesign, &eff));
    eff.push_back(ArithmeticEfficiency(p, p.BlockSize, p.BlocksPerReplicate, p.Replicates, eff));
    return eff;
  }

  // What every run must leave: complete replicates, the results recounted
  // from the stored design, scores that fall by more than 1e-7.
  std::vector<double> ExpectSoundRun(const CFactorialRunDialog& w) {
    const DesignParameters& p = w.m_DesignParameters;
    EXPECT_EQ(w.m_bDesignFound, 1);
    if (!w.m_bDesignFound) return {};
    ExpectCompleteReplicates(p);
    const std::vector<double> eff = StoredEfficiencies(p);
    const int E = static_cast<int>(eff.size()) - 1;
    ExpectRecordedResults(w, eff);
    if (!w.m_RecordedScores.empty()) {
      EXPECT_NEAR(w.m_RecordedScores.back(), (p.NumberTreatments - 1) / eff[E], 1e-9);
    }
    return eff;
  }

  std::vector<int> StoredCells(const DesignParameters& p) const {
    std::vector<int> cells;
    for (int j = 0; j < p.Replicates; ++j)
      for (int i = 0; i < p.BlockSize; ++i)
        for (int b = 0; b < p.BlocksPerReplicate; ++b) cells.push_back(g_OutputDesign[j][i][b]);
    return cells;
  }

  TestHooks hooks;
  ScriptedEvents events_;
  std::unique_ptr<CFactorialRunDialog> window_;
};

// The best arithmetic efficiency over every generating array (row 0 at 0:
// adding a constant to a replicate only renames its blocks).
double BestOverAllArrays(const AlphaRequest& q) {
  FactorialAlphaModel model;
  BuildFactorialAlphaModel(q.levels, q.k, q.s, q.r, false, 1, &model);
  DesignParameters p = FactorialRequest(q.levels, 1.0, 0.25);
  FactorialEffects effects;
  effects.SetUp(p, {p.NumberTreatments, q.k, q.s, q.r, true}, false);
  effects.SetMean(EfficiencyMean::kArithmetic);
  OwnedRows<int> A(q.k, q.r), D(q.k, q.k * q.s), counts(q.k, q.s);
  OwnedCube<int> design(q.r, q.k, q.s);
  int64_t arrays = 1;
  for (int i = 0; i < (q.k - 1) * q.r; ++i) arrays *= q.s;
  double best = 0.0;
  for (int64_t code = 0; code < arrays; ++code) {
    int64_t rest = code;
    for (int p = 1; p < q.k; ++p)
      for (int j = 0; j < q.r; ++j, rest /= q.s) A[p][j] = static_cast<int>(rest % q.s);
    DevelopFactorialAlphaLayout(model, A.rows(), q.levels, design.planes());
    std::vector<double> eff;
    if (!ProjectorEfficiencies(p, q.k, q.s, q.r, design.planes(), &eff)) continue;
    best = std::max(best, effects.WeightedEfficiency(eff.data()));
  }
  return best;
}

TEST_F(FactorialAlphaRunTest, SmallSizesReachTheBestArrayOfAll) {
  for (const AlphaRequest& q : {AlphaRequest{{2, 3}, 3, 2, 2}, AlphaRequest{{4, 2}, 2, 4, 2},
                                AlphaRequest{{2, 2, 2}, 2, 4, 3}, AlphaRequest{{3, 4}, 3, 4, 3}}) {
    SCOPED_TRACE(::testing::PrintToString(q.levels));
    SetUp();
    events_.At(4000, {RunEventKind::Stop});
    CFactorialRunDialog& w = Make(q);
    w.DoModal();
    const std::vector<double> eff = ExpectSoundRun(w);
    ASSERT_FALSE(eff.empty());
    EXPECT_NEAR(eff.back(), BestOverAllArrays(q), 1e-12);
    TearDown();
  }
}

// 2^4 in two replicates of two blocks of 8: designs with every main effect
// and interaction at 1 exist, and the search meets plateaus of equal arrays
// on its way (a changed entry that leaves every efficiency factor where it
// was). Were those moves counted as progress, a level would never be left
// and these seeds would stay below 1 (two interactions at 0.8).
TEST_F(FactorialAlphaRunTest, PlateausDoNotHoldTheSearchBelowTheBound) {
  for (int seed : {2, 3, 4, 5, 11}) {
    SCOPED_TRACE(seed);
    SetUp();
    events_.At(40000, {RunEventKind::Stop});
    CFactorialRunDialog& w = Make({{2, 2, 2, 2}, 8, 2, 2}, seed);
    w.DoModal();
    const std::vector<double> eff = ExpectSoundRun(w);
    ASSERT_FALSE(eff.empty());
    EXPECT_EQ(1, w.m_bOptimumFound);
    for (double e : eff) EXPECT_NEAR(1.0, e, 1e-9);
    TearDown();
  }
}

TEST_F(FactorialAlphaRunTest, SameSeedSameDesign) {
  auto run = [&](int seed) {
    SetUp();
    events_.At(1500, {RunEventKind::Stop});
    CFactorialRunDialog& w = Make({{2, 2, 3}, 3, 4, 3, 2}, seed);
    w.DoModal();
    ExpectSoundRun(w);
    auto result = std::make_pair(StoredCells(w.m_DesignParameters), w.m_RecordedScores);
    TearDown();
    return result;
  };
  EXPECT_EQ(run(31), run(31));
  EXPECT_NE(run(31).first, run(32).first);
}

// Z2 x Z2 as the block group of blocks of 2 in 2 replicates: refused at
// once, before any array is drawn.
TEST_F(FactorialAlphaRunTest, SizesThatCanNeverConnectAreRefusedAtOnce) {
  SetPopupsEnabled(true);
  CFactorialRunDialog& w = Make({{2, 2, 2}, 2, 4, 2});
  w.DoModal();
  EXPECT_EQ(w.m_bDesignFound, 0);
  EXPECT_EQ(w.m_bRunning, 0);
  EXPECT_EQ(events_.Pumps(), 0);
  ASSERT_EQ(hooks.boxes.size(), 1u);
  EXPECT_NE(hooks.boxes[0].text.find("need 2 generators"), std::string::npos)
      << hooks.boxes[0].text;
  EXPECT_EQ(hooks.boxes[0].caption, "Invalid design parameters");
}

// A cyclic block group of the same sizes connects and is searched.
TEST_F(FactorialAlphaRunTest, CyclicBlockGroupOfTheSameSizesIsSearched) {
  events_.At(500, {RunEventKind::Stop});
  CFactorialRunDialog& w = Make({{4, 2}, 2, 4, 2});
  w.DoModal();
  ExpectSoundRun(w);
}

// Latinized runs: (2,2,2,3) with groups of 4 blocks has no level count that
// is a multiple of 4 and keeps its order; (4,3) with groups of 2 is searched
// as (3,4) and reported in the requested order.
TEST_F(FactorialAlphaRunTest, LatinizedRunsReportInTheRequestedOrder) {
  for (const AlphaRequest& q :
       {AlphaRequest{{2, 2, 2, 3}, 3, 8, 3, 4}, AlphaRequest{{4, 3}, 3, 4, 2, 2}}) {
    SCOPED_TRACE(::testing::PrintToString(q.levels));
    SetUp();
    events_.At(800, {RunEventKind::Stop});
    CFactorialRunDialog& w = Make(q);
    w.DoModal();
    ExpectSoundRun(w);
    // Each main-effect bound is that of its own factor's levels.
    const DesignParameters& p = w.m_DesignParameters;
    for (int f = 0; f < p.NumberOfFactors; ++f) {
      BoundRequest b;
      b.v = q.levels[f];
      b.k = q.k;
      b.c = q.s;
      b.r = p.NumberTreatments * q.r / q.levels[f];
      b.block = true;
      b.g = 1;
      b.gflag = 1;
      b.byParts = true;
      EXPECT_EQ(g_DesignResults.FactorialUpperBounds[f], EfficiencyUpperBound(b)) << f;
    }
    TearDown();
  }
}

// A Stop in the descent ends the stage with the best design recorded.
TEST_F(FactorialAlphaRunTest, StopEndsTheSearchWithTheBestDesign) {
  events_.At(3, {RunEventKind::Stop});
  CFactorialRunDialog& w = Make({{2, 2, 3}, 3, 4, 3});
  w.DoModal();
  EXPECT_EQ(w.m_bRunning, 0);
  if (w.m_bDesignFound) ExpectSoundRun(w);
  EXPECT_LT(events_.Pumps(), 10);
}

// The start loop pumps after every change: a Stop or a close answered Yes
// there ends the stage without a design.
TEST_F(FactorialAlphaRunTest, StopOrCloseInTheStartLoopEndsWithoutADesign) {
  for (RunEventKind kind : {RunEventKind::Stop, RunEventKind::Close}) {
    SetUp();
    events_.At(1, {kind});
    CFactorialRunDialog& w = Make({{2, 2, 2}, 2, 4, 3});
    w.DoModal();
    EXPECT_EQ(w.m_bDesignFound, 0);
    EXPECT_EQ(w.m_bRunning, 0);
    EXPECT_EQ(w.m_bCloseRequested, kind == RunEventKind::Close ? 1 : 0);
    EXPECT_EQ(events_.Pumps(), 1);
    EXPECT_TRUE(w.m_RecordedScores.empty());
    TearDown();
  }
}

// First stage of a two-stage request (row-column sizes k rows by s
// columns): the button reads "Stage 2" and every replicate is stored for
// the row-column stage.
TEST_F(FactorialAlphaRunTest, FirstOfTwoStagesStoresEveryReplicate) {
  events_.At(300, {RunEventKind::Stop});
  CFactorialRunDialog& w = Make({{3, 4}, 3, 4, 2, 2});
  w.m_DesignParameters.DesignType = 1;
  w.m_DesignParameters.TwoStage = 1;
  w.DoModal();
  EXPECT_EQ(w.GetDlgItemText(IDC_STOP), "Stage 2");
  ExpectSoundRun(w);
}

TEST_F(FactorialAlphaRunTest, TitlesDuringAndAfterTheSearch) {
  events_.At(20, {RunEventKind::Stop});
  CFactorialRunDialog& w = Make({{2, 3}, 3, 2, 2});
  w.DoModal();
  EXPECT_EQ(w.GetWindowText(), "Alpha design [6,3,2]");
}

}  // namespace
}  // namespace orv
