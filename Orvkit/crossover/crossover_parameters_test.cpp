/*
 * Exercises CheckCrossoverParameters on small records, and the start values of the settings
 * record. The tests build a record from t, P, N and a model, change some fields, run the check and
 * look at the return value, the replications rewritten in place and the reason left in the shared
 * g_MessageBuffer. The accepted and refused cases are tables of changes to one base: 3 treatments,
 * 3 periods and 6 subjects under the Additive model. Messages are compared in full, so rewording a
 * refusal means changing its row here.
 */
#include "crossover/crossover_parameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "crossover/crossover_test_support.h"
#include "frame/state/shared_globals.h"

namespace {

using orv::crossovertest::Record;

// Copies entries 0 to t - 1 only, so that a whole list compares at once and the slots after it
// stay out.
std::vector<int> Replications(const CrossoverParameters& r) {
  return std::vector<int>(r.TreatmentReplication, r.TreatmentReplication + r.NumberOfTreatments);
}

// Covers both branches of the spread: a sum other than 8 is replaced, a sum of 8 is kept as given.
// The all-zero list is accepted because it is rewritten before entries below 1 are refused.
TEST(CheckCrossoverParameters, SpreadsReplicationsThatDoNotAddUp) {
  struct Case {
    int t;
    std::vector<int> given, expected;
    int unequal;
  };
  // 4 subjects in 2 periods: N = 8 units.
  const Case cases[] = {
      {3, {1, 1, 1}, {2, 3, 3}, 1},     // q = 2: the first (q+1)t - N = 1 treatment gets q
      {4, {0, 0, 0, 0}, {2, 2, 2, 2}, 0},
      {3, {1, 3, 4}, {1, 3, 4}, 1},     // adds up: kept, though uneven
  };
  for (const Case& c : cases) {
    CrossoverParameters r = Record(c.t, 2, 4, kNoCarryover);
    for (size_t i = 0; i < c.given.size(); ++i) r.TreatmentReplication[i] = c.given[i];
    // The 77 must not enter the sum either: with it, 1 + 3 + 4 would come to 85 instead of 8 and
    // the third case would be respread.
    r.TreatmentReplication[c.t] = 77;  // entries from t on are not touched
    EXPECT_EQ(CheckCrossoverParameters(r), 1) << g_MessageBuffer;
    EXPECT_EQ(Replications(r), c.expected);
    EXPECT_EQ(r.UnequalReplication, c.unequal);
    EXPECT_EQ(r.TreatmentReplication[c.t], 77);
  }
}

// The sizes include cases with fewer units than treatments. For t = 50, N = 1 and P = 2 there are
// 2 units, so q = 0 and low = 48: 48 treatments get 0 and two get 1, which still adds up to 2 and
// differs by 1.
TEST(CheckCrossoverParameters, SpreadReplicationsAddUpAndDifferByAtMostOne) {
  for (int t = 2; t <= 50; t += 3) {
    for (int N : {1, 7, 13}) {
      for (int P : {2, 3, 5}) {
        CrossoverParameters r = Record(t, P, N, kNoCarryover);
        // The return value is not tested, because a record left with a zero replication is
        // refused; the spread has been written by then.
        CheckCrossoverParameters(r);
        int sum = 0, low = r.TreatmentReplication[0], high = low;
        for (int i = 0; i < t; ++i) {
          sum += r.TreatmentReplication[i];
          low = std::min(low, r.TreatmentReplication[i]);
          high = std::max(high, r.TreatmentReplication[i]);
        }
        EXPECT_EQ(sum, N * P);
        EXPECT_LE(high - low, 1);
      }
    }
  }
}

TEST(CheckCrossoverParameters, PeriodOptimisationNeedsSubjectOptimisation) {
  CrossoverParameters r = Record(3, 2, 4, kNoCarryover);
  // These add up to 3 against 8 units, so the check respreads them before it refuses the
  // optimisation flags.
  r.TreatmentReplication[0] = r.TreatmentReplication[1] = r.TreatmentReplication[2] = 1;
  r.PeriodsOptimization = 1;
  EXPECT_EQ(CheckCrossoverParameters(r), 0);
  EXPECT_STREQ(g_MessageBuffer, "Period optimisation can only be done in conjunction with subject optimisation");
  EXPECT_EQ(Replications(r), (std::vector<int>{2, 3, 3}));  // the respread stays
  EXPECT_EQ(r.UnequalReplication, 1);

  // The second call starts from 2, 3, 3, which now adds up and is kept. UnequalReplication is 1
  // again, so the within-subject tests are skipped although P = t - 1.
  r.PeriodsOptimization = 0;
  r.SubjectsOptimization = 1;
  EXPECT_EQ(CheckCrossoverParameters(r), 1) << g_MessageBuffer;
}

TEST(CheckCrossoverParameters, AcceptsTheEdgesOfItsRanges) {
  struct Case {
    const char* name;
    std::function<void(CrossoverParameters&)> change;
  };
  // The two rows with t = P = 2 pass for different reasons: one has no subject optimisation, the
  // other no carry-over, and the AB or BA refusal needs both. In the last row P = 4 leaves a
  // remainder of 1 for t = 3 and the 48 units give 16 each, so the within-subject rules do apply,
  // and P > t satisfies them.
  const Case cases[] = {
      {"t = 50", [](CrossoverParameters& r) { r.NumberOfTreatments = 50; r.NumberOfPeriods = 50; r.NumberOfSubjects = 50; }},
      // Balaam's design AB, BA, AA, BB is connected under model 1.
      {"t = P = 2 under model 1 without subject optimisation",
       [](CrossoverParameters& r) { r.NumberOfTreatments = 2; r.NumberOfPeriods = 2; r.NumberOfSubjects = 4; }},
      {"t = P = 2 without carry-over, subject optimisation",
       [](CrossoverParameters& r) {
         r.NumberOfTreatments = 2; r.NumberOfPeriods = 2; r.NumberOfSubjects = 4;
         r.CarryoverModel = kNoCarryover; r.SubjectsOptimization = 1;
       }},
      {"rho just below 1", [](CrossoverParameters& r) { r.CorrelationModel = 2; r.CorrelationParameter = 0.999; }},
      {"every period fixed", [](CrossoverParameters& r) { r.FixedPeriods = r.NumberOfPeriods; }},
      {"factorial 2 x 3", [](CrossoverParameters& r) {
         // The levels 2 and 3 must multiply to t, so the treatments are raised to 6 along with
         // them.
         r.NumberOfTreatments = 6; r.NumberOfPeriods = 6; r.NumberOfSubjects = 6;
         orv::crossovertest::SetTreatmentFactors(r, {2, 3});
       }},
      {"F = 0 without factorial treatments", [](CrossoverParameters& r) { r.NumberOfTreatmentFactors = 0; }},
      {"model 2 with more periods than treatments under within-subject swaps",
       [](CrossoverParameters& r) { r.CarryoverModel = kInteraction; r.NumberOfPeriods = 4; r.NumberOfSubjects = 12; r.SubjectsOptimization = 1; }},
  };
  for (const Case& c : cases) {
    CrossoverParameters r = Record(3, 3, 6, kAdditive);
    c.change(r);
    EXPECT_EQ(CheckCrossoverParameters(r), 1) << c.name << ": " << g_MessageBuffer;
  }
}

TEST(CheckCrossoverParameters, RefusesWhatCannotBeSearchedEachWithItsText) {
  struct Case {
    std::function<void(CrossoverParameters&)> change;
    const char* text;
  };
  // A row has to pass the tests that run before its own. The replication rows add up to 18, or the
  // spread would replace them. The rows on the period and subject rules have enough subjects to
  // clear the rank bound: P = 2 and N = 20 give 1 * 19 = 19. Those with subject optimisation also
  // divide evenly, as 60 units over 3 treatments give 20 each, since unequal replications would
  // skip the rule under test.
  const Case cases[] = {
      {[](CrossoverParameters& r) { r.NumberOfTreatments = 51; }, "NumberOfTreatments=51 out of range, must be 2 to 50"},
      {[](CrossoverParameters& r) { r.NumberOfTreatments = 1; }, "NumberOfTreatments=1 out of range, must be 2 to 50"},
      {[](CrossoverParameters& r) { r.NumberOfTreatments = 0; }, "NumberOfTreatments=0 out of range, must be 2 to 50"},
      {[](CrossoverParameters& r) { r.NumberOfPeriods = 1; }, "NumberOfPeriods=1 out of range, must be at least 2"},
      {[](CrossoverParameters& r) { r.NumberOfSubjects = 0; }, "NumberOfSubjects=0 out of range, must be at least 1"},
      {[](CrossoverParameters& r) { r.NumberOfSubjects = 2000000000; }, "NumberOfPeriods x NumberOfSubjects=6000000000 is too large"},
      // 12,000 units: the 12,000 x 12,000 residual matrix alone needs 1.1 GB.
      {[](CrossoverParameters& r) { r.NumberOfSubjects = 4000; },
       "Not enough memory to run this design (work tables of 1956 MB, at most 1024 MB)"},
      {[](CrossoverParameters& r) { r.CarryoverModel = 9; }, "CarryoverModel=9 out of range, must be 0 to 8"},
      {[](CrossoverParameters& r) { r.CarryoverModel = -1; }, "CarryoverModel=-1 out of range, must be 0 to 8"},
      {[](CrossoverParameters& r) { r.CorrelationModel = 3; }, "CorrelationModel=3 out of range, must be 0 to 2"},
      {[](CrossoverParameters& r) { r.CorrelationModel = 2; r.CorrelationParameter = -1.0; },
       "CorrelationParameter=-1 out of range, must lie strictly between -1 and 1"},
      {[](CrossoverParameters& r) { r.CorrelationModel = 2; r.CorrelationParameter = 1.5; },
       "CorrelationParameter=1.5 out of range, must lie strictly between -1 and 1"},
      {[](CrossoverParameters& r) { r.FixedPeriods = 4; }, "FixedPeriods=4 out of range, must be 0 to 3"},
      {[](CrossoverParameters& r) { r.FixedPeriods = -1; }, "FixedPeriods=-1 out of range, must be 0 to 3"},
      // (-1, 10, 9) adds up to N = 18 and is kept: the negative entry is refused.
      {[](CrossoverParameters& r) { r.TreatmentReplication[0] = -1; r.TreatmentReplication[1] = 10; r.TreatmentReplication[2] = 9; },
       "TreatmentReplication of treatment 1 is -1, must be at least 1"},
      {[](CrossoverParameters& r) { r.TreatmentReplication[0] = 0; r.TreatmentReplication[1] = 9; r.TreatmentReplication[2] = 9; },
       "TreatmentReplication of treatment 1 is 0, must be at least 1"},
      {[](CrossoverParameters& r) { r.CarryoverModel = kPlacebo; }, "NumberOfPlacebos=0 out of range, must be 1 to 2"},
      {[](CrossoverParameters& r) { r.CarryoverModel = kPlacebo; r.NumberOfPlacebos = 3; }, "NumberOfPlacebos=3 out of range, must be 1 to 2"},
      {[](CrossoverParameters& r) { r.NumberOfTreatmentFactors = 101; }, "NumberOfTreatmentFactors=101 out of range, must be 0 to 100"},
      {[](CrossoverParameters& r) { r.NumberOfTreatmentFactors = -1; }, "NumberOfTreatmentFactors=-1 out of range, must be 0 to 100"},
      {[](CrossoverParameters& r) { r.FactorialTreatments = 1; r.NumberOfTreatmentFactors = 0; },
       "Factorial treatments need at least one treatment factor"},
      {[](CrossoverParameters& r) { r.FactorialTreatments = 1; r.TreatmentFactorLevels[0] = 0; },
       "TreatmentFactorLevels of factor 1 is 0, must be at least 1"},
      {[](CrossoverParameters& r) { orv::crossovertest::SetTreatmentFactors(r, {2, 2}); },
       "TreatmentFactorLevels must multiply to NumberOfTreatments=3"},
      {[](CrossoverParameters& r) { std::memset(r.ReportFile, 'x', sizeof r.ReportFile); },
       "ReportFile has no terminator within its 200 characters"},
      // No connected design exists.
      {[](CrossoverParameters& r) { r.NumberOfSubjects = 2; }, "No connected design: the model needs rank 4, 3 periods and 2 subjects give 2"},
      {[](CrossoverParameters& r) { r.CarryoverModel = kSecondOrder; r.NumberOfPeriods = 2; r.NumberOfSubjects = 20; },
       "No connected design: the Second-order model needs at least 3 periods"},
      {[](CrossoverParameters& r) { r.CarryoverModel = kInteraction; r.NumberOfPeriods = 2; r.NumberOfSubjects = 40; },
       "No connected design: the Interaction model needs at least 3 periods"},
      {[](CrossoverParameters& r) { r.CarryoverModel = kNoSelfCarryover; r.SubjectsOptimization = 1; },
       "No connected design with subject optimisation: the model needs more periods than treatments"},
      {[](CrossoverParameters& r) { r.CarryoverModel = kSelfAdjacency; r.NumberOfPeriods = 2; r.NumberOfSubjects = 30; r.SubjectsOptimization = 1; },
       "No connected design with subject optimisation: the model needs more periods than treatments"},
      {[](CrossoverParameters& r) { r.NumberOfTreatments = 2; r.NumberOfPeriods = 2; r.NumberOfSubjects = 8; r.SubjectsOptimization = 1; },
       "No connected design with subject optimisation: every subject is AB or BA"},
  };
  for (const Case& c : cases) {
    CrossoverParameters r = Record(3, 3, 6, kAdditive);
    c.change(r);
    // Emptied first, because a check that wrote nothing would leave the previous row's text in the
    // shared buffer.
    std::strcpy(g_MessageBuffer, "");
    EXPECT_EQ(CheckCrossoverParameters(r), 0) << c.text;
    EXPECT_STREQ(g_MessageBuffer, c.text);
    // Holds each refusal to the length limit stated at Refuse, which a new row with a long text
    // could exceed.
    EXPECT_LT(std::strlen(g_MessageBuffer), 100u);
  }
}

// Builds its own record instead of reading CrossoverSettings, whose model fields a search in the
// same process would have rewritten.
TEST(CrossoverSettings, StartUpValues) {
  const CrossoverSettingsRecord settings;
  EXPECT_STREQ(settings.StartDesignFile, "design.des");
  EXPECT_STREQ(settings.CarryoverModelNames[0], "No carry over");
  // Checking the first and the last name catches a table that has been shifted or cut short.
  EXPECT_STREQ(settings.CarryoverModelNames[8], "Second-order");
  EXPECT_EQ(settings.NumberOfEffectGroups, 0);
  EXPECT_EQ(settings.NumberOfModelParameters, 0);
  EXPECT_DOUBLE_EQ(settings.EffectGroupWeights[0], 0.9);
  EXPECT_DOUBLE_EQ(settings.EffectGroupWeights[1], 0.1);
  EXPECT_DOUBLE_EQ(settings.EffectGroupWeights[2], 0.1);
  EXPECT_EQ(settings.RecomputeAfterFailedUpdate, 1);
  EXPECT_EQ(settings.DifficultyDelaySeconds, 30);
  EXPECT_EQ(settings.PlaceboCarryover, 0);
  EXPECT_DOUBLE_EQ(settings.MainEffectWeight, 0.8);
  EXPECT_DOUBLE_EQ(settings.InteractionEffectWeight, 0.2);
}

}  // namespace
