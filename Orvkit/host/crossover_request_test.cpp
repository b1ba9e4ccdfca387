/*
 * Checks ReadCrossoverRequest in both directions: good text to the filled request, bad text to the
 * exact error message. Accepted texts are compared field by field, and refused ones run through a
 * table of texts and messages. The requests are strings in the code, so no files are needed. The
 * first two tests reuse one request object across calls and so rely on each call starting from a
 * reset request.
 */
#include "host/crossover_request.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/request/number_word.h"

namespace orv {
namespace {

const std::string kSizes = "treatments 3\nperiods 3\nsubjects 6\n";

TEST(ReadCrossoverRequest, DefaultsAndEveryKeyword) {
  CrossoverRequest r;
  std::string error;
  ASSERT_TRUE(ReadCrossoverRequest(kSizes, r, error)) << error;
  EXPECT_EQ(r.record.CarryoverModel, 1);
  EXPECT_EQ(r.record.NumberOfTreatmentFactors, 1);
  // Entry [0][2] belongs to treatments 1 and 3, the pair whose weight is changed further down.
  EXPECT_EQ(r.record.ContrastWeights[0][2], 1.0);
  EXPECT_EQ(r.record.ContrastWeightsGiven, 0);
  EXPECT_EQ(r.timeLimitMinutes, 2.0);
  EXPECT_FALSE(r.hasDesign);
  EXPECT_TRUE(r.reportPath.empty());

  // The text also mixes in a CR/LF comment, an empty line, a line of blanks and a second seed.
  const std::string all =
      "# a comment\r\n" + kSizes +
      "carryover-model 4\nproportion 0.5\nplacebos 1\ncorrelation 2 0.25\nsubjects-optimization 1\n"
      "periods-optimization 1\nreplication 6 6 6\nfixed-periods 1\nfill-replication 5 6 7\n"
      "weight 1 3 0.5\npairwise-variances 1\nseed 12345\ntime-limit 0.05\nshow-progress 1\n"
      "interactive 0\nreport-path out/report.txt\n\n   \nseed 99\n";
  ASSERT_TRUE(ReadCrossoverRequest(all, r, error)) << error;
  const CrossoverParameters& p = r.record;
  EXPECT_EQ(p.CarryoverModel, 4);
  EXPECT_EQ(p.CarryoverProportion, 0.5);
  EXPECT_EQ(p.NumberOfPlacebos, 1);
  EXPECT_EQ(p.CorrelationModel, 2);
  EXPECT_EQ(p.CorrelationParameter, 0.25);
  EXPECT_EQ(p.SubjectsOptimization, 1);
  EXPECT_EQ(p.PeriodsOptimization, 1);
  EXPECT_EQ(p.TreatmentReplication[2], 6);
  EXPECT_EQ(p.FixedPeriods, 1);
  EXPECT_EQ(p.FillByReplication, 1);
  EXPECT_EQ(p.FillReplication[2], 7);
  EXPECT_EQ(p.ContrastWeights[0][2], 0.5);
  // Pair 1-2 keeps its default: a weight line changes one entry, not the table.
  EXPECT_EQ(p.ContrastWeights[0][1], 1.0);
  EXPECT_EQ(p.ContrastWeightsGiven, 1);
  EXPECT_EQ(p.PairwiseVariancesWanted, 1);
  EXPECT_EQ(p.RandomSeed, 99);  // the last line wins
  EXPECT_EQ(r.timeLimitMinutes, 0.05);
  EXPECT_EQ(r.showProgress, 1);
  EXPECT_EQ(r.reportPath, "out/report.txt");
}

TEST(ReadCrossoverRequest, DesignAndFactors) {
  CrossoverRequest r;
  std::string error;
  // The comment between the rows must not end the design, and the blank before the 4 is accepted
  // because that line is a design row, not a keyword line.
  const std::string text = "treatments 4\nperiods 2\nsubjects 3\nfactors 2 2\ndesign\n1 2 3\n# between\n 4 1 2\n";
  ASSERT_TRUE(ReadCrossoverRequest(text, r, error)) << error;
  EXPECT_TRUE(r.hasDesign);
  // The first period's row comes first, then the second's, with each treatment number lowered by
  // one.
  EXPECT_EQ(r.design, (std::vector<int>{0, 1, 2, 3, 0, 1}));
  EXPECT_EQ(r.record.FactorialTreatments, 1);
  EXPECT_EQ(r.record.NumberOfTreatmentFactors, 2);
  EXPECT_EQ(r.record.TreatmentFactorLevels[1], 2);
  // The design may come before the sizes.
  ASSERT_TRUE(ReadCrossoverRequest("design\n1 2\n2 1\ntreatments 2\nperiods 2\nsubjects 2\n", r, error)) << error;
  // The treatments line ends the design, and the rows are checked only after the last line, when
  // the sizes are known.
  EXPECT_EQ(r.design, (std::vector<int>{0, 1, 1, 0}));
}

// One reading rule with the design request: a value below the normal range
// is a number (the request file's weights read it too), an overflow is none.
TEST(ReadCrossoverRequest, NumbersFollowTheDesignRequestsRule) {
  // 4.9e-324 is about the smallest positive double and 1e-400 lies below it, yet both must be
  // read; 1e309 lies above the largest double. 0.25x fails on its trailing letter.
  const struct {
    const char* word;
    bool read;
  } cases[] = {{"1e-310", true}, {"4.9e-324", true}, {"1e-400", true}, {"0.25", true},
               {"1e309", false}, {"inf", false}, {"0.25x", false}};
  for (const auto& c : cases) {
    CrossoverRequest r;
    std::string error;
    // Correlation model 2 takes a parameter, so the word passes through the request's own number
    // reading; the direct ReadNumberWord call below must reach the same verdict.
    EXPECT_EQ(ReadCrossoverRequest(kSizes + "correlation 2 " + c.word + "\n", r, error), c.read) << c.word;
    double value = 0.0;
    EXPECT_EQ(ReadNumberWord(c.word, value), c.read) << c.word;
  }
}

TEST(ReadCrossoverRequest, RefusesWithTheLineAndItsText) {
  // text is a std::string because one case contains a zero byte, which would end a C string early.
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"treatments 3\nperiods 3\nsubjects 6\ntreatmnts 4\n", "crossover request line 4: unknown keyword 'treatmnts'"},
      {std::string("treatments 3\ntr\0eat\x01 4\n", 23), "crossover request line 2: unknown keyword 'tr\\x00eat\\x01'"},
      {"periods 3\x7f\n", "crossover request line 1: unreadable value '3\\x7f' (a whole number from -2147483648 to 2147483647): 'periods 3\\x7f'"},
      {"treatments\n", "crossover request line 1: 'treatments' takes 1 value, not 0: 'treatments'"},
      {"treatments 3 4\n", "crossover request line 1: 'treatments' takes 1 value, not 2: 'treatments 3 4'"},
      {"periods x\n", "crossover request line 1: unreadable value 'x' (a whole number from -2147483648 to 2147483647): 'periods x'"},
      {"periods 99999999999\n",
       "crossover request line 1: unreadable value '99999999999' (a whole number from -2147483648 to 2147483647): 'periods 99999999999'"},
      {"proportion nan\n", "crossover request line 1: unreadable value 'nan' (a number): 'proportion nan'"},
      {"show-progress 2\n", "crossover request line 1: unreadable value '2' (a whole number from 0 to 1): 'show-progress 2'"},
      {"correlation 2\n", "crossover request line 1: correlation model 2 needs its parameter: 'correlation 2'"},
      {"correlation 1 0.5\n", "crossover request line 1: only correlation model 2 takes a parameter: 'correlation 1 0.5'"},
      {"time-limit -1\n", "crossover request line 1: a time limit below 0: 'time-limit -1'"},
      {"report-path " + std::string(200, 'a') + "\n",
       "crossover request line 1: 'report-path' of 200 characters or more: 'report-path " + std::string(45, 'a') + "...'"},
      {"design 3\n", "crossover request line 1: 'design' takes 0 values, not 1: 'design 3'"},
      {" treatments 3\n", "crossover request line 1: a keyword must start the line: ' treatments 3'"},
      {"treatments 3\nperiods 3\n", "crossover request: 'treatments', 'periods' and 'subjects' are required"},
      {kSizes + "replication 1 2\n", "crossover request line 4: 'replication' takes one value per treatment (3): 'replication 1 2'"},
      {kSizes + "weight 2 1 0.5\n", "crossover request line 4: a weight needs 1 <= I < J <= 50 and J <= T: 'weight 2 1 0.5'"},
      {kSizes + "weight 1 4 0.5\n", "crossover request line 4: unreadable value '4' (a whole number from 1 to 3): 'weight 1 4 0.5'"},
      {kSizes + "design\n1 2 3 1 2 3\n", "crossover request: the design has 1 lines, one per period (3) expected"},
      {kSizes + "design\n1 2 3 1 2 3\n1 2 3 1 2\n3 1 2 3 1 2\n",
       "crossover request line 6: a design line takes one treatment per subject (6): '1 2 3 1 2'"},
      {kSizes + "design\n1 2 3 1 2 3\n1 2 3 1 2 4\n3 1 2 3 1 2\n",
       "crossover request line 6: unreadable value '4' (a whole number from 1 to 3): '1 2 3 1 2 4'"},
  };
  for (const Case& c : cases) {
    CrossoverRequest r;
    std::string error;
    EXPECT_FALSE(ReadCrossoverRequest(c.text, r, error)) << c.text;
    // The whole message is compared, so new wording in the reader needs the same change in this
    // table.
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace orv
