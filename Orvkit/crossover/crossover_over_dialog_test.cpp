#include "crossover/crossover_over_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "crossover/crossover_exports.h"
#include "crossover/crossover_information.h"
#include "crossover/crossover_inverse.h"
#include "crossover/crossover_search.h"
#include "crossover/crossover_test_support.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "platform/test_hooks.h"

namespace orv {
namespace {

CrossoverParameters Record(int t, int periods, int subjects, int model) {
  CrossoverParameters r = crossovertest::Record(t, periods, subjects, model);
  r.RandomSeed = 12345;
  return r;
}

// The design of g_OutputDesign[0].
crossovertest::Design OutputDesign(const CrossoverParameters& r) {
  crossovertest::Design d(r.NumberOfPeriods, r.NumberOfSubjects);
  for (int j = 0; j < d.p; ++j)
    for (int s = 0; s < d.n; ++s) d.at(j, s) = g_OutputDesign[0][j][s];
  return d;
}

class CrossoverRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPopupsEnabled(false);
    SetEventSource(&clock);
  }
  void TearDown() override {
    SetEventSource(nullptr);
    if (window) window->FreeCrossoverOutputDesign();
  }

  // A headless run (gate off, not interactive, no progress) of the checked
  // record for `minutes` of the step clock.
  CXOverDialog& Run(CrossoverParameters& r, double minutes = 0.5) {
    EXPECT_EQ(1, CheckCrossoverParameters(r)) << g_MessageBuffer;
    window = std::make_unique<CXOverDialog>();
    window->m_CrossoverParameters = r;
    window->m_RunOptions.bInteractiveMode = 0;
    window->m_RunOptions.bShowProgress = 0;
    window->m_fTimeLimit = minutes;
    window->DoModal();
    return *window;
  }

  // Every recorded design: the start's replications, the bounds met, and the
  // efficiencies and variances of the results those of the design rebuilt.
  void ExpectSound(const CrossoverParameters& r) {
    const CXOverDialog& w = *window;
    ASSERT_EQ(1, w.m_bDesignFound);
    crossovertest::Design d = OutputDesign(r);
    const CrossoverSearch& s = *w.Search();
    std::vector<int> replication(r.NumberOfTreatments, 0);
    for (int v : d.cells) ++replication[v];
    for (int i = 0; i < r.NumberOfTreatments; ++i) EXPECT_EQ(r.TreatmentReplication[i], replication[i]);
    EXPECT_LE(g_CrossoverResults.SubjectCountSquares, double(s.bounds.subject));
    EXPECT_LE(g_CrossoverResults.PeriodCountSquares, double(s.bounds.period));
    if (r.FactorialTreatments || r.CarryoverModel == kNoSelfCarryover || r.CarryoverModel == kTreatmentDecay) return;
    double eff[3] = {0, 0, 0};
    ASSERT_EQ(1, Orvane_evaluateCrossover(&r, r.CarryoverModel, r.NumberOfTreatments, d.p, d.n, d.cells.data(),
                                          r.CarryoverProportion, r.NumberOfPlacebos, eff, r.CorrelationModel,
                                          r.CorrelationParameter, 1, nullptr, nullptr, nullptr, nullptr, 0));
    for (int g = 0; g < 3; ++g) EXPECT_NEAR(eff[g], g_CrossoverResults.EffectGroupEfficiency[g], 1e-9) << g;
    crossovertest::DesignInformation info(r.CarryoverModel, r.NumberOfTreatments, d, r.CarryoverProportion,
                                          r.NumberOfPlacebos, r.CorrelationModel);
    const int q = info.model.shape.parameters;
    ASSERT_EQ(0, ProjectorInverse(q, info.C.rows(), info.model.P0.rows()));
    for (int a = 0; a < q; ++a)
      for (int b = 0; b < q; ++b) ASSERT_NEAR(info.C[a][b], g_CrossoverVariances[a][b], 1e-9);
  }

  double V() const {
    const double* w = CrossoverSettings.EffectGroupWeights;
    const double* e = g_CrossoverResults.EffectGroupEfficiency;
    return w[0] * e[0] + w[1] * e[1] + w[2] * e[2];
  }

  TestHooks hooks;
  crossovertest::StepClock clock{hooks.clock, 1500};
  std::unique_ptr<CXOverDialog> window;
};

TEST_F(CrossoverRunTest, ReachesTheKnownDesigns) {
  struct Case {
    const char* name;
    int t, p, n;
    int subjects, periods;  // optimisation flags
    double V;
    double minutes = 0.1;     // of the step clock: 2000 steps a second
  };
  const Case cases[] = {
      // A Williams square, 0.9 * 10/11 + 0.1 * 5/6; a swap hill-climb stops at 0.748.
      {"Williams 4", 4, 4, 4, 0, 0, 0.901515, 0.5},
      {"Williams 3 by subjects", 3, 3, 6, 1, 0, 0.786667},
      {"Williams 3 by subjects and periods", 3, 3, 6, 1, 1, 0.786667},
      // The extra-period design: 0.9 * 0.9375 + 0.1.
      {"extra period 3", 3, 4, 6, 1, 0, 0.943750, 0.25},
      // ABB, ABB, BAA, BAA: 0.9 * 8/9 + 0.1.
      {"ABB/BAA", 2, 3, 4, 0, 0, 0.900000},
      // Two Williams squares, 0.9 * 18/19 + 0.1 * 0.9. The search meets
      // plateaus of equal designs here: were their swaps counted as
      // acceptances, it would stay at one level on a plateau below this
      // value for the rest of the run.
      {"Williams 5 by subjects", 5, 5, 10, 1, 0, 0.942632, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CrossoverParameters r = Record(c.t, c.p, c.n, kAdditive);
    r.SubjectsOptimization = c.subjects;
    r.PeriodsOptimization = c.periods;
    Run(r, c.minutes);
    ExpectSound(r);
    EXPECT_NEAR(c.V, V(), 5e-7);
    if (c.periods) {
      EXPECT_EQ(36.0, g_CrossoverResults.PeriodCountSquares);
      EXPECT_EQ(36, window->Search()->bounds.period);
    }
    if (c.subjects && c.p == c.t) {
      crossovertest::Design d = OutputDesign(r);
      for (int s = 0; s < d.n; ++s) {
        std::vector<int> seen(c.t, 0);
        for (int j = 0; j < d.p; ++j) ++seen[d.at(j, s)];
        for (int i = 0; i < c.t; ++i) EXPECT_EQ(1, seen[i]) << "subject " << s;
      }
    }
    TearDown();
    SetUp();
  }
}

bool AnySelfFollow(crossovertest::Design& d) {
  for (int s = 0; s < d.n; ++s)
    for (int j = 1; j < d.p; ++j)
      if (d.at(j, s) == d.at(j - 1, s)) return true;
  return false;
}

TEST_F(CrossoverRunTest, SameSeedSameStepsSameDesign) {
  CrossoverParameters r = Record(4, 4, 4, kAdditive);
  std::vector<int> designs[2];
  for (auto& design : designs) {
    Run(r, 0.05);
    design = OutputDesign(r).cells;
    TearDown();
    SetUp();
  }
  EXPECT_EQ(designs[0], designs[1]);
}

TEST_F(CrossoverRunTest, StatusAndTableOfAVisibleRun) {
  CrossoverParameters r = Record(3, 3, 6, kAdditive);
  r.SubjectsOptimization = 1;
  EXPECT_EQ(1, CheckCrossoverParameters(r));
  window = std::make_unique<CXOverDialog>();
  window->m_CrossoverParameters = r;
  window->m_RunOptions.bInteractiveMode = 0;
  window->m_RunOptions.bShowProgress = 1;
  window->m_fTimeLimit = 0.05;
  window->DoModal();
  std::vector<std::string> status;
  for (const auto& write : hooks.view.itemWrites)
    if (write.first == IDC_CROSSOVER_STATUS && (status.empty() || status.back() != write.second))
      status.push_back(write.second);
  EXPECT_EQ((std::vector<std::string>{"Idle", "Running", "Setting up", "Descent", "Annealing", "Stopped"}), status);
  EXPECT_EQ("Crossover design [3,3,6]", window->GetWindowText());
  EXPECT_EQ("Additive (Uncorr.)", window->GetDlgItemText(IDC_CROSSOVER_MODEL));
  EXPECT_EQ("Carry.", window->GetDlgItemText(IDC_CROSSOVER_HEADERS[1]));
  EXPECT_FALSE(window->IsDlgItemVisible(IDC_CROSSOVER_HEADERS[2]));
  EXPECT_FALSE(window->IsDlgItemVisible(kCrossoverTableCells[0][2]));
  EXPECT_GT(window->m_nProgressLines, 0);
  EXPECT_EQ(1, window->m_bWithinSubjectSwaps);
  EXPECT_EQ(0, window->m_bSubjectBalancePenalty);
  for (int id : kCrossoverEfficiencyCells) EXPECT_EQ("", window->GetDlgItemText(id));
  EXPECT_FALSE(window->IsDlgItemEnabled(IDC_CROSSOVER_STOP));
}

using crossovertest::StartDesignFile;

TEST_F(CrossoverRunTest, FixedPeriodWithUnevenReplicationsMeetsItsBounds) {
  // The fill gives replications 8, 5, 5: the subject bound is 22, not 18.
  StartDesignFile file("1 1 1 1 2 3\n");
  CrossoverParameters r = Record(3, 3, 6, kAdditive);
  r.FixedPeriods = 1;
  r.SubjectsOptimization = 1;
  Run(r, 0.1);
  ASSERT_EQ(1, window->m_bDesignFound);
  EXPECT_EQ(1, window->m_bSubjectBalancePenalty);
  EXPECT_EQ(22.0, g_CrossoverResults.SubjectCountSquares);
  crossovertest::Design d = OutputDesign(r);
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 1, 2}), std::vector<int>(d.cells.begin(), d.cells.begin() + 6));
  std::vector<int> replication(3, 0);
  for (int v : d.cells) ++replication[v];
  EXPECT_EQ((std::vector<int>{8, 5, 5}), replication);
}

TEST_F(CrossoverRunTest, UnusableStartFilesWarnAndEndWithoutDesign) {
  struct Case {
    const char* name;
    const char* file;  // null: no file
    const char* warning;
  };
  const Case cases[] = {
      {"missing", nullptr, "Cannot open file /tmp/orv_crossover_no_such_file"},
      {"short", "1 2 3", "need 6 treatments, 3 were read"},
      {"out of range", "1 2 3 4 1 2", "4 in period 1 of subject 4 is not a treatment (1 to 3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<StartDesignFile> file(c.file ? new StartDesignFile(c.file) : nullptr);
    std::unique_ptr<crossovertest::StartDesignFileName> missing(
        c.file ? nullptr : new crossovertest::StartDesignFileName("/tmp/orv_crossover_no_such_file"));
    SetPopupsEnabled(true);
    hooks.boxes.clear();
    CrossoverParameters r = Record(3, 3, 6, kAdditive);
    r.FixedPeriods = 1;
    Run(r);
    EXPECT_EQ(0, window->m_bDesignFound);
    EXPECT_EQ(0, window->m_bRunning);
    ASSERT_EQ(1u, hooks.boxes.size());
    EXPECT_EQ("Warning", hooks.boxes[0].caption);
    EXPECT_NE(std::string::npos, hooks.boxes[0].text.find(c.warning)) << hooks.boxes[0].text;
    TearDown();
    SetUp();
  }
}

TEST_F(CrossoverRunTest, FreeCellsOfOneTreatmentAreEvaluatedOnce) {
  // Fixed "1 2 1 2 / 2 1 2 1"; the fill puts treatment 1 in every free cell.
  StartDesignFile file("1 2 1 2\n2 1 2 1\n");
  CrossoverParameters r = Record(2, 3, 4, kAdditive);
  r.FixedPeriods = 2;
  r.FillByReplication = 1;
  r.FillReplication[0] = 8;
  r.FillReplication[1] = 4;
  Run(r);
  EXPECT_EQ(1, window->m_bDesignFound);
  EXPECT_EQ(0, window->Search()->proposals);
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), std::vector<int>(g_OutputDesign[0][2], g_OutputDesign[0][2] + 4));
}

TEST_F(CrossoverRunTest, AConnectedStartStillGetsOneSwap) {
  // Fixed "1 2 / 2 1", the cyclic fill gives the last period 1 2; the only
  // move swaps it, and neither the descent nor the annealing betters that.
  StartDesignFile file("1 2\n2 1\n");
  CrossoverParameters r = Record(2, 3, 2, kNoCarryover);
  r.FixedPeriods = 2;
  Run(r, 0.02);
  ASSERT_EQ(1, window->m_bDesignFound);
  EXPECT_EQ((std::vector<int>{1, 0}), std::vector<int>(g_OutputDesign[0][2], g_OutputDesign[0][2] + 2));
  // A descent that accepts nothing: T0 = 10 * 10.
  EXPECT_EQ(100.0, window->AnnealingStartTemperature());
}

// 2 treatments, 4 periods, 4 subjects, no self carry-over, seed 6: the search
// passes through BAAB, BAAB, ABBA, ABBA, whose information matrix sums to 0
// although treatments follow themselves. It leaves it again and reaches the
// best design there is (Direct 1.1, Carryover 0.628571).
TEST_F(CrossoverRunTest, ZeroSumDesignDoesNotHoldTheSearch) {
  for (int model : {kNoSelfCarryover, kTreatmentDecay}) {
    SCOPED_TRACE(model);
    CrossoverParameters r = Record(2, 4, 4, model);
    r.RandomSeed = 6;
    Run(r, 0.05);
    ExpectSound(r);
    if (model == kNoSelfCarryover) {
      EXPECT_NEAR(1.1, g_CrossoverResults.EffectGroupEfficiency[0], 5e-7);
      EXPECT_NEAR(0.628571, g_CrossoverResults.EffectGroupEfficiency[1], 5e-7);
      EXPECT_NEAR(1.052857, V(), 5e-7);
    }
    // The recorded efficiencies are those of the design recomputed.
    CrossoverParameters again = r;
    crossovertest::Design d = OutputDesign(r);
    double eff[3] = {0, 0, 0};
    ASSERT_EQ(1, Orvane_evaluateCrossover(&again, model, 2, 4, 4, d.cells.data(), 0.0, 0, eff, 0, 0.0, 1,
                                          nullptr, nullptr, nullptr, nullptr, 0));
    for (int g = 0; g < 2; ++g) EXPECT_NEAR(eff[g], g_CrossoverResults.EffectGroupEfficiency[g], 1e-9) << g;
    TearDown();
    SetUp();
  }
}

// Subject and period balance with periods = treatments: the search starts
// from a Williams square, so it records a balanced design at once whatever
// the seed (the start that gave every subject the same sequence missed the
// bounds for seed 2 within the time limit), and none worse than the square.
TEST_F(CrossoverRunTest, BalancedStartWhenPeriodsEqualTreatments) {
  for (int seed : {2, 3}) {
    SCOPED_TRACE(seed);
    CrossoverParameters r = Record(10, 10, 10, kAdditive);
    r.SubjectsOptimization = 1;
    r.PeriodsOptimization = 1;
    r.RandomSeed = seed;
    Run(r, 0.02);
    ExpectSound(r);
    EXPECT_EQ(100.0, g_CrossoverResults.PeriodCountSquares);
    EXPECT_GE(V(), 0.9 * 88 / 89 + 0.1 * (1 - 2.0 / 90) - 5e-7);
    crossovertest::Design d = OutputDesign(r);
    for (int s = 0; s < d.n; ++s) {
      std::vector<int> seen(10, 0);
      for (int j = 0; j < d.p; ++j) ++seen[d.at(j, s)];
      for (int i = 0; i < 10; ++i) EXPECT_EQ(1, seen[i]) << "subject " << s;
    }
    TearDown();
    SetUp();
  }
}

TEST_F(CrossoverRunTest, SwitchingModelsKeepSearching) {
  for (int model : {kNoSelfCarryover, kTreatmentDecay}) {
    SCOPED_TRACE(model);
    CrossoverParameters r = Record(3, 3, 6, model);
    Run(r, 0.05);
    ASSERT_EQ(1, window->m_bDesignFound);
    const CrossoverSearch& s = *window->Search();
    EXPECT_GT(s.accepted, 50);
    crossovertest::Design kept(3, 6);
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 6; ++k) kept.at(j, k) = s.D[j][k];
    crossovertest::DesignInformation info(model, 3, kept);
    double sum = 0.0;
    for (int a = 0; a < info.model.shape.parameters; ++a)
      for (int b = 0; b < info.model.shape.parameters; ++b) sum += info.C[a][b];
    EXPECT_EQ(std::fabs(sum) <= 1e-7 ? 1 : 0, s.state.evaluatorSwitch);
    crossovertest::Design best = OutputDesign(r);
    if (model == kTreatmentDecay) {
      EXPECT_TRUE(AnySelfFollow(best));
    }
    ExpectSound(r);
    TearDown();
    SetUp();
  }
}

// The evaluation of the design a search records gives the figures the
// search recorded for it: every model, correlated errors, placebos, and
// factorial treatments under every model (the Interaction model's tables
// read the adjusted effects of its two groups; the Placebo model's only the
// direct group).
TEST_F(CrossoverRunTest, EvaluationOfTheRecordedDesignGivesTheSearchsFigures) {
  struct Case {
    const char* name;
    int t, p, n, model;
    std::vector<int> levels;  // factorial treatments when not empty
    double proportion = 0.0;
    int placebos = 0;
    int correlation = kUncorrelated;
    double rho = 0.0;
    double minutes = 0.02;  // of the step clock
  };
  const std::vector<int> plain;
  const Case cases[] = {
      {"model 0", 3, 3, 6, kNoCarryover, plain},
      {"model 1", 4, 4, 4, kAdditive, plain},
      {"model 1, exponential errors", 4, 4, 8, kAdditive, plain, 0.0, 0, kExponentialVariance, 0.5},
      {"model 1, linear variance", 3, 4, 6, kAdditive, plain, 0.0, 0, kLinearVariance},
      {"model 2", 3, 4, 6, kInteraction, plain},
      {"model 3", 3, 4, 6, kSelfAdjacency, plain},
      {"model 4", 3, 3, 6, kProportionality, plain, 0.5},
      {"model 5", 4, 4, 8, kPlacebo, plain, 0.0, 1},
      {"model 6", 3, 3, 6, kNoSelfCarryover, plain},
      {"model 6, 4 periods", 3, 4, 6, kNoSelfCarryover, plain},
      {"model 7", 3, 4, 6, kTreatmentDecay, plain},
      {"model 8", 3, 4, 6, kSecondOrder, plain},
      {"2 x 2, model 0", 4, 4, 8, kNoCarryover, {2, 2}},
      {"2 x 2, model 1", 4, 4, 8, kAdditive, {2, 2}},
      {"2 x 2, model 2", 4, 4, 8, kInteraction, {2, 2}},
      // 36 interaction cells: the repair needs longer to connect the start.
      {"2 x 3, model 2", 6, 5, 18, kInteraction, {2, 3}, 0.0, 0, kUncorrelated, 0.0, 0.05},
      {"2 x 2, model 3", 4, 4, 8, kSelfAdjacency, {2, 2}},
      {"2 x 2, model 4", 4, 4, 8, kProportionality, {2, 2}, 0.5},
      {"2 x 2, model 5", 4, 4, 8, kPlacebo, {2, 2}, 0.0, 1},
      {"2 x 2, model 6", 4, 4, 8, kNoSelfCarryover, {2, 2}},
      {"2 x 2, model 7", 4, 4, 8, kTreatmentDecay, {2, 2}},
      {"2 x 2, model 8", 4, 4, 8, kSecondOrder, {2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CrossoverParameters r = Record(c.t, c.p, c.n, c.model);
    r.CarryoverProportion = c.proportion;
    r.NumberOfPlacebos = c.placebos;
    r.CorrelationModel = c.correlation;
    r.CorrelationParameter = c.rho;
    const int F = static_cast<int>(c.levels.size());
    if (F > 0) crossovertest::SetTreatmentFactors(r, c.levels);
    Run(r, c.minutes);
    ASSERT_EQ(1, window->m_bDesignFound);
    crossovertest::Design d = OutputDesign(r);
    double eff[3] = {-1.0, -1.0, -1.0};
    std::vector<double> main(size_t(F) * 3, -1.0), pairs(size_t(F) * F * 3, -1.0);
    ASSERT_EQ(1, Orvane_evaluateCrossover(&r, c.model, c.t, d.p, d.n, d.cells.data(), c.proportion, c.placebos,
                                          eff, c.correlation, c.rho, F, F ? c.levels.data() : nullptr,
                                          F ? main.data() : nullptr, F ? pairs.data() : nullptr, nullptr, 0));
    const CrossoverResults& searched = g_CrossoverResults;
    if (F == 0) {
      EXPECT_GT(eff[0], 0.0);
      for (int g = 0; g < 3; ++g) EXPECT_NEAR(eff[g], searched.EffectGroupEfficiency[g], 1e-9) << "group " << g;
      continue;
    }
    const int G = CrossoverSettings.NumberOfEffectGroups;
    EXPECT_EQ(c.model == kInteraction ? 2 : c.model == kPlacebo ? 1 : ShapeOfModel(c.model, c.t, 0).groups, G);
    for (int g = 0; g < 3; ++g) {
      for (int f = 0; f < F; ++f) {
        if (g >= G) {
          EXPECT_EQ(-1.0, main[size_t(f) * 3 + g]) << "a group the search lacks is not written";
          continue;
        }
        EXPECT_GT(main[size_t(f) * 3 + g], 0.0);
        EXPECT_NEAR(main[size_t(f) * 3 + g], searched.FactorEfficiency[f][g], 1e-9) << "factor " << f << " group " << g;
        for (int h = f + 1; h < F; ++h)
          EXPECT_NEAR(pairs[(size_t(f) * F + h) * 3 + g], searched.FactorPairEfficiency[f][h][g], 1e-9)
              << "factors " << f << "-" << h << " group " << g;
      }
    }
    TearDown();
    SetUp();
  }
}

// 3 treatments in 3 periods and 6 subjects under model 6: the search ends
// in a design where no treatment follows itself, so its information matrix
// is that of the additive model and its null space that of P1; search and
// evaluation both give Direct 0.9 and Carryover 1.125 (the additive model's
// variances, 0.8 and 2/3 in the Williams design, against model 6's ideal
// design). With every period fixed (the Williams design) the search makes
// no move, and judges the design as the evaluation does.
TEST_F(CrossoverRunTest, NoSelfCarryoverWithoutSelfFollowsIsEstimable) {
  for (int fixed : {0, 3}) {
    SCOPED_TRACE(fixed);
    std::unique_ptr<StartDesignFile> file(fixed ? new StartDesignFile("1 2 3 3 1 2\n2 3 1 2 3 1\n3 1 2 1 2 3\n")
                                                : nullptr);
    CrossoverParameters r = Record(3, 3, 6, kNoSelfCarryover);
    r.FixedPeriods = fixed;
    Run(r, 0.02);
    ASSERT_EQ(1, window->m_bDesignFound);
    crossovertest::Design d = OutputDesign(r);
    EXPECT_FALSE(AnySelfFollow(d));
    EXPECT_NEAR(0.9, g_CrossoverResults.EffectGroupEfficiency[0], 1e-9);
    EXPECT_NEAR(1.125, g_CrossoverResults.EffectGroupEfficiency[1], 1e-9);
    double eff[3] = {-1.0, -1.0, -1.0};
    ASSERT_EQ(1, Orvane_evaluateCrossover(&r, kNoSelfCarryover, 3, 3, 6, d.cells.data(), 0.0, 0, eff, 0, 0.0, 1,
                                          nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_NEAR(0.9, eff[0], 1e-9);
    EXPECT_NEAR(1.125, eff[1], 1e-9);
    EXPECT_EQ(1, window->m_nEvaluatorSwitch);
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace orv
