#include "crossover/crossover_evaluation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crossover/crossover_exports.h"
#include "crossover/crossover_test_support.h"
#include "platform/events.h"

namespace orv {
namespace {

using crossovertest::Design;
using crossovertest::FromPeriods;
using crossovertest::FromSequences;
using crossovertest::WithExtraPeriod;

CrossoverParameters DefaultRecord() {
  CrossoverParameters r{};
  SetCrossoverDefaults(r);
  return r;
}

struct Efficiencies {
  int status = 0;
  double eff[3] = {-1.0, -1.0, -1.0};
};

Efficiencies Evaluate(const CrossoverParameters& record, int model, int t, const Design& d,
                      double proportion = 0.0, int placebos = 0, int correlation = 0, double rho = 0.0) {
  Efficiencies out;
  out.status = Orvane_evaluateCrossover(&record, model, t, d.p, d.n, d.cells.data(), proportion, placebos,
                                        out.eff, correlation, rho, 1, nullptr, nullptr, nullptr, nullptr, 0);
  return out;
}

TEST(EvaluateCrossoverDesign, ReproducesTheKnownEfficiencies) {
  struct Case {
    const char* name;
    Design design;
    int t, model;
    std::vector<double> expected;  // the model's groups
    double proportion = 0.0;
    int placebos = 0;
    int correlation = 0;
    double rho = 0.0;
  };
  const Design w3 = crossovertest::Williams3(), w4 = crossovertest::Williams4();
  const Design w5 = crossovertest::Williams5(), w6 = crossovertest::Williams6();
  const Case cases[] = {
      // Williams designs are balanced for direct effects: efficiency 1 without
      // carry-over; under model 1 the direct efficiency is (t^2-t-2)/(t^2-t-1).
      {"Williams 3, model 0", w3, 3, kNoCarryover, {1.0}},
      {"Williams 3, model 1", w3, 3, kAdditive, {0.8, 2.0 / 3}},
      {"Williams 4, model 0", w4, 4, kNoCarryover, {1.0}},
      {"Williams 4, model 1", w4, 4, kAdditive, {10.0 / 11, 5.0 / 6}},
      {"Williams 5, model 0", w5, 5, kNoCarryover, {1.0}},
      {"Williams 5, model 1", w5, 5, kAdditive, {18.0 / 19, 0.9}},
      {"Williams 6, model 0", w6, 6, kNoCarryover, {1.0}},
      {"Williams 6, model 1", w6, 6, kAdditive, {28.0 / 29, 14.0 / 15}},
      // Extra-period designs are strongly balanced: carry-over efficiency 1,
      // direct efficiency 1 - 1/(t + 1)^2 here.
      {"extra period 3", WithExtraPeriod(w3), 3, kAdditive, {15.0 / 16, 1.0}},
      {"extra period 4", WithExtraPeriod(w4), 4, kAdditive, {24.0 / 25, 1.0}},
      {"extra period 3, model 0", WithExtraPeriod(w3), 3, kNoCarryover, {15.0 / 16}},
      // Two-treatment designs: the ideal variance of the difference over the
      // design's, in exact fractions.
      {"ABB/BAA", FromSequences({"ABB", "BAA"}), 2, kAdditive, {8.0 / 9, 1.0}},
      // ABBA/BAAB has the Williams 4 values: (t^2-t-2)/(t^2-t-1) = 10/11 and 5/6.
      {"ABBA/BAAB", FromSequences({"ABBA", "BAAB"}), 2, kAdditive, {10.0 / 11, 5.0 / 6}},
      {"AABB/BBAA/ABBA/BAAB", FromSequences({"AABB", "BBAA", "ABBA", "BAAB"}), 2, kAdditive, {1.0, 11.0 / 12}},
      // AB/BA never estimates carry-over: C + P0 is singular.
      {"AB/BA model 1", FromSequences({"AB", "BA"}), 2, kAdditive, {0.0, 0.0}},
      // A Youden square: the BIBD efficiency factor t(k-1)/((t-1)k) = 7/9.
      {"Youden 7 x 3", FromPeriods({{0, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6, 0}, {3, 4, 5, 6, 0, 1, 2}}), 7,
       kNoCarryover, {7.0 / 9}},
      // The remaining models' values as exact fractions (each a ratio of
      // variance sums with small integer entries).
      {"Williams 3, model 4", w3, 3, kProportionality, {29.0 / 42}, 0.5},
      {"Williams 4, model 4", w4, 4, kProportionality, {59.0 / 76}, 0.5},
      {"Williams 4, model 5", w4, 4, kPlacebo, {10.0 / 11, 5.0 / 6}, 0.0, 1},
      {"Williams 4, model 8", w4, 4, kSecondOrder, {135.0 / 254, 45.0 / 236, 27.0 / 164}},
      {"extra period 3, model 8", WithExtraPeriod(w3), 3, kSecondOrder, {57.0 / 68, 19.0 / 24, 19.0 / 30}},
      {"model 2", FromPeriods({{0, 1, 0, 1}, {1, 1, 1, 0}, {1, 0, 0, 0}}), 2, kInteraction, {21.0 / 83, 0.7, 7.0 / 34}},
      {"model 3", FromPeriods({{0, 1, 1, 1}, {1, 1, 0, 0}, {1, 0, 0, 0}}), 2, kSelfAdjacency, {1.0 / 9, 2.0 / 39, 2.0 / 33}},
      {"model 6", FromPeriods({{1, 0, 0, 1}, {0, 1, 1, 0}, {0, 1, 0, 1}}), 2, kNoSelfCarryover, {2.0 / 3, 1.0}},
      {"model 7", FromPeriods({{1, 1, 0, 0}, {0, 1, 0, 1}, {1, 1, 0, 0}}), 2, kTreatmentDecay, {2.0 / 3, 0.5}},
      // Nothing follows itself in a Williams design: these models cannot be
      // estimated (model 7: its carry-over block of C is 0).
      {"Williams 3, model 2", w3, 3, kInteraction, {0.0, 0.0, 0.0}},
      {"Williams 4, model 3", w4, 4, kSelfAdjacency, {0.0, 0.0, 0.0}},
      {"Williams 4, model 7", w4, 4, kTreatmentDecay, {0.0, 0.0}},
      // Model 6 can: with no treatment after itself C is the additive model's
      // and P1 spans its null space, so the variances are model 1's (Williams
      // 3: 0.8 and 2/3 of model 1's ideal; Williams 4: 10/11 and 5/6), judged
      // against model 6's ideal design, whose sums are t^2/(t^2 - 1) and
      // t^3/((t - 1)^2 (t + 1)) times model 1's.
      {"Williams 3, model 6", w3, 3, kNoSelfCarryover, {0.8 * 9 / 8, 2.0 / 3 * 27 / 16}},
      {"Williams 4, model 6", w4, 4, kNoSelfCarryover, {10.0 / 11 * 16 / 15, 5.0 / 6 * 64 / 45}},
      // Exponential errors: above 1 is normal under correlation.
      {"Williams 4, model 1, rho 0.5", w4, 4, kAdditive, {400.0 / 443, 900.0 / 1043}, 0.0, 0, 2, 0.5},
      {"Williams 4, model 0, rho 0.5", w4, 4, kNoCarryover, {352.0 / 291}, 0.0, 0, 2, 0.5},
  };
  const CrossoverParameters record = DefaultRecord();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Efficiencies e = Evaluate(record, c.model, c.t, c.design, c.proportion, c.placebos, c.correlation, c.rho);
    EXPECT_EQ(e.status, 1);
    for (int g = 0; g < 3; ++g) {
      const double expected = g < int(c.expected.size()) ? c.expected[g] : 0.0;
      EXPECT_NEAR(e.eff[g], expected, 1e-12) << "group " << g;
    }
  }
}

TEST(EvaluateCrossoverDesign, MendedFaults) {
  const CrossoverParameters record = DefaultRecord();
  // Model 5 with a single carry-over parameter: the t = 2 rule for every t.
  Efficiencies e = Evaluate(record, kPlacebo, 3, crossovertest::Williams3(), 0.0, 2);
  EXPECT_NEAR(e.eff[0], 8.0 / 9, 1e-12);
  EXPECT_NEAR(e.eff[1], 2.0 / 3, 1e-12);

  // Small variance sums of a fully efficient design are kept: AB/BA repeated
  // 20 times with contrast weight 0.01 (ideal = A = 0.0005).
  std::vector<std::string> subjects;
  for (int k = 0; k < 20; ++k) {
    subjects.push_back("AB");
    subjects.push_back("BA");
  }
  CrossoverParameters light = DefaultRecord();
  light.ContrastWeights[0][1] = 0.01;
  e = Evaluate(light, kNoCarryover, 2, FromSequences(subjects));
  EXPECT_NEAR(e.eff[0], 1.0, 1e-9);

  // All weights 0: no direct contrast, efficiency 0 (not a NaN).
  CrossoverParameters none = DefaultRecord();
  for (auto& row : none.ContrastWeights)
    for (double& w : row) w = 0.0;
  e = Evaluate(none, kAdditive, 3, crossovertest::Williams3());
  EXPECT_EQ(e.eff[0], 0.0);
  EXPECT_NEAR(e.eff[1], 2.0 / 3, 5e-7);
}

TEST(EvaluateCrossoverDesign, RefusesArgumentsOutsideItsTablesWithNothingRead) {
  const CrossoverParameters record = DefaultRecord();
  Design w3 = crossovertest::Williams3();
  struct Case {
    const char* name;
    int model, t, periods, subjects, placebos, correlation;
    int badValue;  // written into the design's last cell unless -2
    const char* text;
  };
  const Case cases[] = {
      {"model 9", 9, 3, 3, 6, 0, 0, -2, "CarryoverModel=9 out of range, must be 0 to 8"},
      {"model -1", -1, 3, 3, 6, 0, 0, -2, "CarryoverModel=-1 out of range, must be 0 to 8"},
      {"correlation 4", 1, 3, 3, 6, 0, 4, -2, "CorrelationModel=4 out of range, must be 0 to 3"},
      {"t = 51", 1, 51, 3, 6, 0, 0, -2, "NumberOfTreatments=51 out of range, must be 1 to 50"},
      {"t = 0", 1, 0, 3, 6, 0, 0, -2, "NumberOfTreatments=0 out of range, must be 1 to 50"},
      {"one period", 1, 3, 1, 6, 0, 0, -2, "NumberOfPeriods=1 out of range, must be at least 2"},
      {"no subject", 1, 3, 3, 0, 0, 0, -2, "NumberOfSubjects=0 out of range, must be at least 1"},
      {"placebos = t", kPlacebo, 3, 3, 6, 3, 0, -2, "NumberOfPlacebos=3 out of range, must be 0 to 2"},
      {"placebos < 0", kPlacebo, 3, 3, 6, -1, 0, -2, "NumberOfPlacebos=-1 out of range, must be 0 to 2"},
      {"design value t", 1, 3, 3, 6, 0, 0, 3, "Treatment 4 in period 3 of subject 6 out of range, must be 1 to 3"},
      {"design value -1", 1, 3, 3, 6, 0, 0, -1, "Treatment 0 in period 3 of subject 6 out of range, must be 1 to 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Design d = w3;
    if (c.badValue != -2) d.at(2, 5) = c.badValue;
    double eff[3] = {-1.0, -1.0, -1.0};
    char reason[100] = "";
    EXPECT_EQ(Orvane_evaluateCrossover(&record, c.model, c.t, c.periods, c.subjects, d.cells.data(), 0.0,
                                       c.placebos, eff, c.correlation, 0.0, 1, nullptr, nullptr, nullptr,
                                       reason, sizeof reason),
              0);
    EXPECT_STREQ(reason, c.text);
    EXPECT_EQ(eff[0], 0.0);
    EXPECT_EQ(eff[1], 0.0);
    EXPECT_EQ(eff[2], 0.0);
  }

  // The errors the search refuses: model 3, and an exponential parameter
  // outside (-1, 1) (its within-subject matrix is not positive definite).
  const struct {
    int correlation;
    double parameter;
    const char* text;
  } correlations[] = {
      {3, 0.0, "CorrelationModel=3 out of range, must be 0 to 2"},
      {2, 1.5, "CorrelationParameter=1.5 out of range, must lie strictly between -1 and 1"},
      {2, 5.0, "CorrelationParameter=5 out of range, must lie strictly between -1 and 1"},
      {2, -1.0, "CorrelationParameter=-1 out of range, must lie strictly between -1 and 1"},
  };
  for (const auto& c : correlations) {
    SCOPED_TRACE(c.text);
    double eff[3] = {-1.0, -1.0, -1.0};
    char reason[100] = "";
    EXPECT_EQ(Orvane_evaluateCrossover(&record, 1, 3, 3, 6, w3.cells.data(), 0.0, 0, eff, c.correlation,
                                       c.parameter, 1, nullptr, nullptr, nullptr, reason, sizeof reason),
              0);
    EXPECT_STREQ(reason, c.text);
    EXPECT_EQ(eff[0], 0.0);
  }

  CrossoverParameters factorial = DefaultRecord();
  factorial.FactorialTreatments = 1;
  const int levels[2] = {2, 3};  // product 6, not 4
  double eff[3], main[2 * 3], pairs[2 * 2 * 3];
  Design w4 = crossovertest::Williams4();
  EXPECT_EQ(Orvane_evaluateCrossover(&factorial, 1, 4, 4, 4, w4.cells.data(), 0.0, 0, eff, 0, 0.0, 2, levels,
                                     main, pairs, nullptr, 0),
            0);
  EXPECT_EQ(Orvane_evaluateCrossover(&factorial, 1, 4, 4, 4, w4.cells.data(), 0.0, 0, eff, 0, 0.0, 2, levels,
                                     nullptr, nullptr, nullptr, 0),
            0);
}

// Work tables past the memory cap are refused before anything is allocated,
// and a work table that cannot be allocated is "Not enough memory", never a
// singular design's zeros.
TEST(EvaluateCrossoverDesign, WorkTablesThatDoNotFitAreNotEnoughMemory) {
  const CrossoverParameters record = DefaultRecord();
  // The sizes of the largest requests measured: a search of 50 treatments in
  // 10 periods and 500 subjects under the interaction model, an evaluation of
  // 3 periods and 2,400 subjects.
  EXPECT_EQ(CrossoverMemoryRefusal(kInteraction, 50, 0, 10, 500, kUncorrelated), "");
  EXPECT_EQ(CrossoverMemoryRefusal(kAdditive, 3, 0, 3, 2400, kUncorrelated), "");
  EXPECT_EQ(CrossoverMemoryRefusal(kAdditive, 3, 0, 3, 2400, kExponentialVariance).substr(0, 36),
            "Not enough memory to run this design");

  Design big(3, 4000);
  for (int s = 0; s < big.n; ++s)
    for (int j = 0; j < 3; ++j) big.at(j, s) = (s + j) % 3;
  double eff[3] = {-1.0, -1.0, -1.0};
  char reason[100] = "";
  EXPECT_EQ(Orvane_evaluateCrossover(&record, kAdditive, 3, big.p, big.n, big.cells.data(), 0.0, 0, eff, 0, 0.0,
                                     1, nullptr, nullptr, nullptr, reason, sizeof reason),
            0);
  EXPECT_STREQ(reason, "Not enough memory to run this design (work tables of 1956 MB, at most 1024 MB)");
  EXPECT_EQ(eff[0], 0.0);

  // Past the check, the allocation itself fails: the 36,000 x 36,000
  // residual matrix exceeds the library's table cap, so nothing is allocated.
  Design huge(3, 12000);
  for (int s = 0; s < huge.n; ++s)
    for (int j = 0; j < 3; ++j) huge.at(j, s) = (s + j) % 3;
  double more[3] = {-1.0, -1.0, -1.0};
  EXPECT_EQ(EvaluateCrossover(record, kAdditive, 3, huge.p, huge.n, huge.rows(), 0.0, 0, more, kUncorrelated, 0.0,
                              1, nullptr, nullptr, nullptr),
            CrossoverEvaluationOutcome::kOutOfMemory);
  EXPECT_EQ(more[0], 0.0);
  EXPECT_EQ(more[1], 0.0);

  // A singular design stays a singular design: every subject AAA.
  Design flat(3, 6);
  double zeros[3] = {-1.0, -1.0, -1.0};
  EXPECT_EQ(EvaluateCrossover(record, kAdditive, 3, flat.p, flat.n, flat.rows(), 0.0, 0, zeros, kUncorrelated, 0.0,
                              1, nullptr, nullptr, nullptr),
            CrossoverEvaluationOutcome::kSingular);
  EXPECT_EQ(zeros[0], 0.0);
}

// The 2 x 2 factorial in Williams t = 4: treatments (1,1), (1,2), (2,1), (2,2).
struct FactorialRun {
  double eff[3] = {-1.0, -1.0, -1.0};
  double main[2][3];
  double pairs[2][2][3];
  int status = 0;

  FactorialRun(int model, const Design& d, int t = 4) {
    for (auto& row : main)
      for (double& v : row) v = -1.0;
    for (auto& table : pairs)
      for (auto& row : table)
        for (double& v : row) v = -1.0;
    CrossoverParameters record = DefaultRecord();
    record.FactorialTreatments = 1;
    const int levels[2] = {2, 2};
    status = Orvane_evaluateCrossover(&record, model, t, d.p, d.n, d.cells.data(), 0.0, 1, eff, 0, 0.0, 2,
                                      levels, &main[0][0], &pairs[0][0][0], nullptr, 0);
  }
};

TEST(EvaluateCrossoverDesign, FactorialTreatmentsInABalancedDesign) {
  const Design w4 = crossovertest::Williams4();
  // In a balanced design every factorial efficiency equals its group's.
  FactorialRun m0(kNoCarryover, w4);
  ASSERT_EQ(m0.status, 1);
  EXPECT_NEAR(m0.main[0][0], 1.0, 1e-9);
  EXPECT_NEAR(m0.main[1][0], 1.0, 1e-9);
  EXPECT_NEAR(m0.pairs[0][1][0], 1.0, 1e-9);
  EXPECT_EQ(m0.eff[0], -1.0);  // not touched with factorial treatments

  FactorialRun m1(kAdditive, w4);
  for (int f = 0; f < 2; ++f) {
    EXPECT_NEAR(m1.main[f][0], 10.0 / 11, 5e-7);
    EXPECT_NEAR(m1.main[f][1], 5.0 / 6, 5e-7);
  }
  EXPECT_NEAR(m1.pairs[0][1][0], 10.0 / 11, 5e-7);
  EXPECT_NEAR(m1.pairs[0][1][1], 5.0 / 6, 5e-7);

  // Under model 2 the two groups of the search, from the direct and
  // carry-over effects adjusted for the interactions; no third group.
  std::vector<std::string> sequences;
  for (const char* base : {"1123", "1342", "1214"})
    for (const std::string& s : crossovertest::Cyclic(base, 4)) sequences.push_back(s);
  FactorialRun m2(kInteraction, FromSequences(sequences));
  EXPECT_EQ(m2.status, 1);
  EXPECT_GT(m2.main[0][0], 0.0);
  EXPECT_GT(m2.main[0][1], 0.0);
  EXPECT_EQ(m2.main[0][2], -1.0);
  EXPECT_EQ(m2.pairs[0][1][2], -1.0);
  // Model 5: the direct group only (the carry-over group is not t wide).
  FactorialRun m5(kPlacebo, w4);
  EXPECT_EQ(m5.status, 1);
  EXPECT_NEAR(m5.main[0][0], 10.0 / 11, 5e-7);
  EXPECT_EQ(m5.main[0][1], -1.0);
}

TEST(EvaluateCrossoverDesign, SingularDesignZeroesOnlyTheDirectGroupOfTheTables) {
  const Design w4 = crossovertest::Williams4();
  FactorialRun run(kTreatmentDecay, w4);  // nothing follows itself: C + P1 singular
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.eff[0], 0.0);
  EXPECT_EQ(run.eff[1], 0.0);
  EXPECT_EQ(run.main[0][0], 0.0);
  EXPECT_EQ(run.main[1][0], 0.0);
  EXPECT_EQ(run.pairs[0][0][0], 0.0);
  EXPECT_EQ(run.pairs[0][1][0], 0.0);
  EXPECT_EQ(run.main[0][1], -1.0);
  EXPECT_EQ(run.pairs[0][1][1], -1.0);
  EXPECT_EQ(run.pairs[1][1][0], -1.0);  // rows f < F - 1 only
}

// An evaluation asks its poll during its long steps: a stop ends it without
// efficiency factors (never "singular"), a poll that goes on changes
// nothing, and through the export a host's Ctrl-C is the stop, taken from
// the request.
TEST(EvaluateCrossoverDesign, APollOrAHostsCtrlCStopsTheLongSteps) {
  const CrossoverParameters record = DefaultRecord();
  // Williams' design for 3 treatments 50 times over: the residual matrix's
  // inverse of order 303 is worth many polls.
  Design williams = crossovertest::Williams3();
  Design d(3, 300);
  for (int s = 0; s < d.n; ++s)
    for (int j = 0; j < 3; ++j) d.at(j, s) = williams.at(j, s % williams.n);
  auto evaluate = [&](double* eff, WorkPoll* poll) {
    return EvaluateCrossover(record, kAdditive, 3, d.p, d.n, d.rows(), 0.0, 0, eff, kUncorrelated, 0.0, 1,
                             nullptr, nullptr, nullptr, poll);
  };
  double plain[3] = {-1.0, -1.0, -1.0};
  ASSERT_EQ(evaluate(plain, nullptr), CrossoverEvaluationOutcome::kEvaluated);
  EXPECT_NEAR(plain[0], 0.8, 1e-9);  // Williams' design repeated keeps its efficiency factors
  EXPECT_NEAR(plain[1], 2.0 / 3.0, 1e-9);

  WorkPoll goOn([] { return true; }, 1000);
  double polled[3] = {-1.0, -1.0, -1.0};
  ASSERT_EQ(evaluate(polled, &goOn), CrossoverEvaluationOutcome::kEvaluated);
  EXPECT_GT(goOn.Polls(), 100);
  for (int g = 0; g < 3; ++g) EXPECT_EQ(polled[g], plain[g]);

  WorkPoll stop([] { return false; }, 1000);
  double stopped[3] = {-1.0, -1.0, -1.0};
  EXPECT_EQ(evaluate(stopped, &stop), CrossoverEvaluationOutcome::kStopped);
  EXPECT_EQ(stop.Polls(), 1);  // nothing asked again once stopped
  for (double e : stopped) EXPECT_EQ(e, 0.0);

  ClearInterrupt();
  RequestInterrupt();
  double eff[3] = {-1.0, -1.0, -1.0};
  char reason[100] = "";
  EXPECT_EQ(Orvane_evaluateCrossover(&record, kAdditive, 3, d.p, d.n, d.cells.data(), 0.0, 0, eff, 0, 0.0, 1,
                                     nullptr, nullptr, nullptr, reason, sizeof reason),
            0);
  EXPECT_STREQ(reason, kEvaluationStopped);
  EXPECT_EQ(eff[0], 0.0);
  EXPECT_FALSE(InterruptPending());
  // Without a Ctrl-C the same call evaluates.
  EXPECT_EQ(Orvane_evaluateCrossover(&record, kAdditive, 3, d.p, d.n, d.cells.data(), 0.0, 0, eff, 0, 0.0, 1,
                                     nullptr, nullptr, nullptr, reason, sizeof reason),
            1);
  EXPECT_EQ(eff[0], plain[0]);
}

}  // namespace
}  // namespace orv
