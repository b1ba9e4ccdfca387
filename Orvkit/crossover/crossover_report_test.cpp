/*
 * Checks the text of the crossover report and the label table filled beside it, mostly by exact
 * comparison. A fixture puts a small known design, its variance matrix and hand-set efficiencies
 * into the globals that the report reads, and puts the old values back afterwards. Some tests
 * write the whole report to a file and read it back with the time masked; others call a single
 * writer on a temporary file. A test that changes the record's sizes must do so before it builds
 * the variance matrix, which depends on them. The last test makes the file fail and looks at the
 * warning and the labels.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "crossover/crossover_inverse.h"
#include "crossover/crossover_parameters.h"
#include "crossover/crossover_test_support.h"
#include "frame/state/message_gate.h"
#include "frame/state/shared_globals.h"
#include "platform/test_hooks.h"
#include "test_support/test_files.h"

namespace {

using orv::crossovertest::Design;
using orv::crossovertest::DesignInformation;

// The efficiencies and weights are the ones SetUp stores, while 0.417 comes out of the variance
// matrix that UseDesign computes. The rules have 24 dashes: 6 subjects in columns of 3 * 1 + 1
// characters.
const char* const kWilliams3Report =
    "                   OrvXover output\n"
    "Time generated: <masked>\n"
    "\n"
    "Model\n"
    "     Additive\n"
    "     Uncorrelated\n"
    "     Subjects optimization\n"
    "     Periods optimization\n"
    "\n"
    "Design Parameters\n"
    "     Treatments   3\n"
    "     Periods      3\n"
    "     Subjects     6\n"
    "\n"
    "Random number seed for design generation = 12345\n"
    "\n"
    "Efficiency factors:                         (Weights)\n"
    "     Direct effects       =   0.800000      ( 0.900)\n"
    "     Carryover effects    =   0.666667      ( 0.100)\n"
    "\n"
    "Crossover Design:\n"
    "\n"
    "\n"
    "       ------------------------\n"
    " subject   1   2   3   4   5   6\n"
    " period+------------------------\n"
    "   1   |   1   2   3   3   1   2\n"
    "   2   |   2   3   1   2   3   1\n"
    "   3   |   3   1   2   1   2   3\n"
    "\n"
    "Pairwise variances (Direct effects)\n"
    "\n"
    "  0.417  0.417\n"
    "         0.417\n"
    "\n"
    "\n";

// A run's state set by hand: the record, the design in g_OutputDesign[0],
// the results, the variance matrix (H = (C + P0)^-1 - P0 of the design under
// the record's model) and the model settings. Restores the globals after.
class CrossoverReport : public ::testing::Test {
 protected:
  // The globals are saved before anything changes them. The record has to be ready before
  // UseDesign, which takes the model, the number of treatments, the proportion and the placebos
  // from it.
  void SetUp() override {
    savedSettings_ = CrossoverSettings;
    savedResults_ = g_CrossoverResults;
    savedDesign_ = g_OutputDesign;
    savedVariances_ = g_CrossoverVariances;
    // The test's own name is part of the path, so that tests running side by side do not write the
    // same file.
    path_ = ::testing::TempDir() + "crossover_report_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    record_ = orv::crossovertest::Williams3Record();
    std::snprintf(record_.ReportFile, sizeof record_.ReportFile, "%s", path_.c_str());
    UseDesign(orv::crossovertest::Williams3());
    // The report only prints the efficiencies, so they are set by hand. They need not follow from
    // the design.
    g_CrossoverResults.EffectGroupEfficiency[0] = 0.8;
    g_CrossoverResults.EffectGroupEfficiency[1] = 2.0 / 3.0;
    CrossoverSettings.NumberOfEffectGroups = 2;
    CrossoverSettings.EffectGroupWeights[0] = 0.9;
    CrossoverSettings.EffectGroupWeights[1] = 0.1;
  }
  // The design and variance globals point into members of this fixture, so they must be put back
  // before the fixture is destroyed. Removing the file may fail without harm in tests that never
  // wrote it.
  void TearDown() override {
    CrossoverSettings = savedSettings_;
    g_CrossoverResults = savedResults_;
    g_OutputDesign = savedDesign_;
    g_CrossoverVariances = savedVariances_;
    std::remove(path_.c_str());
  }

  // The design and, under the record's model, its variance matrix.
  void UseDesign(const Design& d) {
    design_.emplace(d);
    // The row pointers belong to the design just stored. A test that replaces design_ itself has
    // to renew this entry too.
    replicates_[0] = design_->rows();
    g_OutputDesign = replicates_;
    DesignInformation info(record_.CarryoverModel, record_.NumberOfTreatments, *design_,
                           record_.CarryoverProportion, record_.NumberOfPlacebos);
    const int q = info.model.shape.parameters;
    // ProjectorInverse must return 0, and info.C is read as the inverse from here on. A failed
    // ASSERT leaves only this method; the calling test goes on.
    ASSERT_EQ(orv::ProjectorInverse(q, info.C.rows(), info.model.P0.rows()), 0);
    // info ends with this method, so its matrix is copied into storage that lasts as long as the
    // fixture. The row pointers are set after assign, which may move the block.
    variances_.assign(size_t(q) * q, 0.0);
    variancesRows_.resize(size_t(q));
    for (int i = 0; i < q; ++i) {
      variancesRows_[i] = variances_.data() + size_t(i) * q;
      for (int j = 0; j < q; ++j) variancesRows_[i][j] = info.C[i][j];
    }
    g_CrossoverVariances = variancesRows_.data();
    // WritePairwiseVariances uses this count as the bound for its matrix indexes, so it must
    // change together with the matrix.
    CrossoverSettings.NumberOfModelParameters = q;
  }

  // The report with its time line masked.
  std::string Report(DesignLabels labels = {nullptr, 0}) {
    // An EXPECT, since the fatal ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(record_.WriteCrossoverReport(labels), 1);
    std::string s = testfiles::ReadFile(path_);
    const size_t start = s.find("Time generated: ");
    if (start != std::string::npos) {
      // "Time generated: " has 16 characters. The text up to the first line break is replaced, so
      // that break and the blank line after it stay in the comparison.
      const size_t from = start + 16, end = s.find('\n', from);
      s.replace(from, end - from, "<masked>");
    }
    return s;
  }

  // The text a writer puts into a file of its own.
  template <typename Write>
  std::string Written(Write write) {
    std::FILE* f = std::tmpfile();
    write(f);
    // The stream goes from writing to reading, which needs a reposition in between; rewind also
    // flushes what was written.
    std::rewind(f);
    std::string s;
    // c is an int so that EOF differs from every byte value.
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    std::fclose(f);
    return s;
  }

  CrossoverParameters record_;
  std::string path_;
  // Optional, so that a test can put another design in its place with emplace.
  std::optional<Design> design_;
  // Gives g_OutputDesign its outer level: entry 0 holds the rows, so g_OutputDesign[0][p][s] reads
  // design_.
  int** replicates_[1] = {nullptr};
  std::vector<double> variances_;
  // Pointers to the rows of variances_, q entries apart, for code that takes a double**.
  std::vector<double*> variancesRows_;

 private:
  CrossoverSettingsRecord savedSettings_;
  CrossoverResults savedResults_;
  // Only the pointers are kept here; what they point to is neither copied nor freed.
  int*** savedDesign_ = nullptr;
  double** savedVariances_ = nullptr;
};

TEST_F(CrossoverReport, Williams3GoldenTextAndLabels) {
  // 3 periods by 6 subjects, with 4 characters for each cell. The 'x' filling would show up in the
  // comparison if a label were written without its terminator.
  std::vector<char> cells(18 * 4, 'x');
  EXPECT_EQ(Report({cells.data(), 4}), kWilliams3Report);
  // One string for each period and one digit for each subject, the same as the rows of the table
  // in the report.
  const char* expected[3] = {"123312", "231231", "312123"};
  for (int p = 0; p < 3; ++p)
    for (int s = 0; s < 6; ++s)
      EXPECT_EQ(std::string(&cells[(p * 6 + s) * 4]), std::string(1, expected[p][s])) << p << "," << s;
}

TEST_F(CrossoverReport, NegativeSeedPrintsWithItsSign) {
  record_.RandomSeed = -7;
  EXPECT_NE(Report().find("Random number seed for design generation = -7\n"), std::string::npos);
}

TEST_F(CrossoverReport, OptionalSectionsOfTheHead) {
  struct Case {
    const char* name;
    // The lambdas below capture nothing, so they convert to plain function pointers.
    void (*set)(CrossoverParameters&);
    const char* text;  // expected in the report
  };
  // Several of the expected texts reach into the neighbouring lines, which also fixes where a
  // section stands and how many blank lines surround it. The replication block ends with a line
  // break and the efficiency heading starts with one, hence two blank lines between them.
  const Case cases[] = {
      {"fixed periods", [](CrossoverParameters& r) { r.FixedPeriods = 1; }, "     Fixed periods = 1\n"},
      {"linear", [](CrossoverParameters& r) { r.CorrelationModel = kLinearVariance; },
       "     Additive\n     Linear variance\n     Subjects"},
      {"exponential",
       [](CrossoverParameters& r) {
         r.CorrelationModel = kExponentialVariance;
         r.CorrelationParameter = 0.5;
       },
       "     Additive\n    Exponential variance (parameter=0.50)\n"},
      {"unequal replication",
       [](CrossoverParameters& r) {
         r.UnequalReplication = 1;
         r.TreatmentReplication[0] = 2;
         r.TreatmentReplication[1] = 3;
         r.TreatmentReplication[2] = 3;
       },
       "= 12345\n\nTreatment Replication\n    1         2\n    2         3\n    3         3\n\n\nEfficiency factors:"},
      {"contrast weights",
       [](CrossoverParameters& r) {
         r.ContrastWeightsGiven = 1;
         // Only the pair 1-3 is changed. The other two weights keep the 1.00 of the prepared
         // record, so a mix-up of rows and columns would show.
         r.ContrastWeights[0][2] = 0.5;
       },
       "= 12345\nTreatment contrast weights\n 1 -  2    1.00\n 1 -  3    0.50\n 2 -  3    1.00\n\nEfficiency"},
  };
  for (const Case& c : cases) {
    // Each case starts from the same record, so the settings of one do not leak into the next.
    CrossoverParameters saved = record_;
    c.set(record_);
    const std::string report = Report();
    EXPECT_NE(report.find(c.text), std::string::npos) << c.name << "\n" << report;
    record_ = saved;
  }
  const std::string plain = Report();
  // Without the switches the sections must vanish together with their blank lines, which the next
  // check covers by the text on both sides.
  EXPECT_EQ(plain.find("Treatment Replication"), std::string::npos);
  EXPECT_NE(plain.find("= 12345\n\nEfficiency factors:"), std::string::npos);
}

TEST_F(CrossoverReport, ModelLinesAndSummaries) {
  record_.CarryoverModel = kProportionality;
  record_.CarryoverProportion = 0.5;
  std::string report = Report();
  EXPECT_NE(report.find("     Proportionality: Proportion = 0.50\n"), std::string::npos) << report;
  // One line only, although two groups are set in the results: the summary follows the model, not
  // NumberOfEffectGroups.
  EXPECT_NE(report.find("(Weights)\n     Direct effects       =   0.800000      ( 0.900)\n\nCrossover"),
            std::string::npos);

  record_.CarryoverModel = kPlacebo;
  record_.NumberOfPlacebos = 1;
  report = Report();
  EXPECT_NE(report.find("     Placebo: 1 placebos\n"), std::string::npos) << report;
  EXPECT_NE(report.find("( 0.900)\n     Carryover effects    =   0.666667      ( 0.100)\n\nCrossover"),
            std::string::npos);

  const double values[3] = {0.5, 0.25, 0.125};
  // The second-order model prints three groups and SetUp fills just two weights, so the third is
  // set here.
  CrossoverSettings.EffectGroupWeights[2] = 0.1;
  EXPECT_EQ(Written([&](std::FILE* f) { record_.WriteEffectSummary(f, kSecondOrder, values); }),
            "     Direct effects       =   0.500000      ( 0.900)\n"
            "     First-order effects  =   0.250000      ( 0.100)\n"
            "     Second-order effects =   0.125000      ( 0.100)\n");
}

TEST_F(CrossoverReport, FactorialTwoByTwoUnderTheAdditiveModel) {
  // The sizes are treatments, periods and subjects. They and the factors are set before UseDesign,
  // so that the matrix is built for 4 treatments.
  orv::crossovertest::SetSizes(record_, 4, 4, 4);
  orv::crossovertest::SetTreatmentFactors(record_, {2, 2});
  UseDesign(orv::crossovertest::Williams4());
  // The last index is the effect group, 0 for direct and 1 for carryover. The two groups get
  // different values, so that a swap would show.
  g_CrossoverResults.FactorEfficiency[0][0] = 0.909091;
  g_CrossoverResults.FactorEfficiency[1][0] = 0.909091;
  g_CrossoverResults.FactorPairEfficiency[0][1][0] = 0.909091;
  g_CrossoverResults.FactorEfficiency[0][1] = 0.833333;
  g_CrossoverResults.FactorEfficiency[1][1] = 0.833333;
  g_CrossoverResults.FactorPairEfficiency[0][1][1] = 0.833333;
  // 16 cells of 6 characters: "(1,1)" takes 5 and the terminator one, so nothing is cut.
  std::vector<char> cells(16 * 6, 'x');
  const std::string report = Report({cells.data(), 6});
  const std::string expected =
      "     Factorial Additive\n"
      "     Uncorrelated\n"
      "     Subjects optimization\n"
      "     Periods optimization\n"
      "\n"
      "Design Parameters\n"
      "     Treatments   4\n"
      "     Periods      4\n"
      "     Subjects     4\n"
      "     Factors:   2 x  2\n"
      "\n"
      "Random number seed for design generation = 12345\n"
      "\n"
      "Efficiency factors:                         (Weights)\n"
      "     Direct effects(Weight= 0.900)\n"
      " Main\n"
      "       Factor 1          =   0.909091         ( 0.800)\n"
      "       Factor 2          =   0.909091         ( 0.800)\n"
      " Interactions\n"
      "          1-2            =   0.909091         ( 0.200)\n"
      "\n"
      "Carryover effects(Weight= 0.100)\n"
      " Main\n"
      "       Factor 1          =   0.833333         ( 0.800)\n"
      "       Factor 2          =   0.833333         ( 0.800)\n"
      " Interactions\n"
      "          1-2            =   0.833333         ( 0.200)\n"
      "\n"
      "Crossover Design:\n"
      "\n"
      "\n"
      "       ----------------------------\n"
      " subject     1      2      3      4\n"
      " period+----------------------------\n"
      "   1   |  (1,1)  (1,2)  (2,1)  (2,2)\n"
      "   2   |  (1,2)  (2,1)  (2,2)  (1,1)\n"
      "   3   |  (2,2)  (1,1)  (1,2)  (2,1)\n"
      "   4   |  (2,1)  (2,2)  (1,1)  (1,2)\n"
      "\n";
  // The comparison runs from the model line to the end of the file, so extra text after the table
  // fails it.
  const size_t at = report.find("     Factorial");
  ASSERT_NE(at, std::string::npos) << report;
  EXPECT_EQ(report.substr(at), expected);  // no pairwise section, nothing after the table
  // Period 1, subject 4 holds treatment number 3: 3 % 2 + 1 = 2 and 1 % 2 + 1 = 2.
  EXPECT_EQ(std::string(&cells[(0 * 4 + 3) * 6]), "(2,2)");
  EXPECT_EQ(std::string(&cells[(3 * 4 + 0) * 6]), "(2,1)");
}

TEST_F(CrossoverReport, FactorialBlocksFollowTheComputedGroups) {
  orv::crossovertest::SetTreatmentFactors(record_, {3});
  record_.CarryoverModel = kInteraction;
  g_CrossoverResults.FactorEfficiency[0][0] = 0.5;
  g_CrossoverResults.FactorEfficiency[0][1] = 0.25;
  // The interaction model has a third group, but NumberOfEffectGroups is 2, so this value must not
  // reach the report.
  g_CrossoverResults.FactorEfficiency[0][2] = 0.125;
  const std::string report = Report();
  EXPECT_NE(report.find("(Weights)\n     Direct effects(Weight= 0.900)\n Main\n"
                        "       Factor 1          =   0.500000         ( 0.800)\n Interactions\n"
                        "\nCarryover effects(Weight= 0.100)\n Main\n"
                        "       Factor 1          =   0.250000         ( 0.800)\n Interactions\n\nCrossover"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("Interaction effects"), std::string::npos);

  // Model 5: the placebo line and the carry-over block only with PlaceboCarryover.
  double mainRow[3] = {0.5, 0.25, 0};
  double* main[1] = {mainRow};
  // With one factor there is no pair, so the null row is never read.
  double** pairs[1] = {nullptr};
  // PlaceboCarryover is still off here, so the 0.75 handed over must not appear.
  EXPECT_EQ(Written([&](std::FILE* f) { record_.WriteEffectTables(f, kPlacebo, 1, main, pairs, 0.75); }),
            "     Direct effects(Weight= 0.900)\n Main\n"
            "       Factor 1          =   0.500000         ( 0.800)\n Interactions\n");
  CrossoverSettings.PlaceboCarryover = 1;
  EXPECT_EQ(Written([&](std::FILE* f) { record_.WriteEffectTables(f, kPlacebo, 1, main, pairs, 0.75); }),
            "\nPlacebo v Direct      =   0.750000\n\n"
            "     Direct effects(Weight= 0.900)\n Main\n"
            "       Factor 1          =   0.500000         ( 0.800)\n Interactions\n"
            "\nCarryover effects(Weight= 0.100)\n Main\n"
            "       Factor 1          =   0.250000         ( 0.800)\n Interactions\n");
}

TEST_F(CrossoverReport, LabelsOfFactorialTreatmentsAndWideLabels) {
  orv::crossovertest::SetSizes(record_, 6, 1, 2);
  orv::crossovertest::SetTreatmentFactors(record_, {2, 3});
  // The table needs no variance matrix, so the design is replaced without UseDesign. With levels 2
  // and 3, number 3 becomes "(2,1)" and 5 becomes "(2,3)".
  design_.emplace(orv::crossovertest::FromPeriods({{3, 5}}));
  replicates_[0] = design_->rows();
  std::vector<char> cells(2 * 4, 'x');
  const std::string table = Written([&](std::FILE* f) { record_.WriteCrossoverDesignTable(f, {cells.data(), 4}); });
  EXPECT_NE(table.find("   1   |  (2,1)  (2,3)\n"), std::string::npos) << table;
  EXPECT_EQ(std::string(&cells[0]), "(2,");  // cut to the caller's capacity, terminated

  // Labels wider than a column are written whole and shift the columns.
  record_.FactorialTreatments = 0;
  record_.NumberOfTreatmentFactors = 0;  // counts as one factor: columns 4 wide
  record_.NumberOfTreatments = 20000;
  // Number 11 prints as 12 with two blanks before it, and 19999 as 20000, five characters in a
  // column of four. The two run into each other as "  1220000".
  design_.emplace(orv::crossovertest::FromPeriods({{11, 19999}}));
  replicates_[0] = design_->rows();
  EXPECT_EQ(Written([&](std::FILE* f) { record_.WriteCrossoverDesignTable(f, {nullptr, 0}); }),
            "\nCrossover Design:\n\n\n       --------\n subject   1   2\n period+--------\n   1   |  1220000\n");
}

TEST_F(CrossoverReport, PairwiseVariances) {
  // A single treatment has no pair, so the null matrix must not be touched and only the heading
  // and line breaks are left.
  EXPECT_EQ(Written([&](std::FILE* f) { record_.WritePairwiseVariances(f, kAdditive, 1, 3, 1, nullptr); }),
            "Pairwise variances (Direct effects)\n\n\n");

  // Model 2: the direct effects adjusted by (P - 1) / (t P) of the
  // interactions into them, W = C V C'.
  const int t = 2, P = 3, q = 2 * t + t * t;
  std::vector<double> v(size_t(q) * q, 0.0);
  std::vector<double*> rows(static_cast<size_t>(q));
  for (int i = 0; i < q; ++i) {
    rows[i] = v.data() + size_t(i) * q;
    // The diagonal is 1 to 8, a different variance for each parameter, so a wrong index changes
    // the result.
    rows[i][i] = 1.0 + i;
  }
  rows[0][1] = rows[1][0] = 0.25;
  // Parameters 4 and 7 belong to different direct effects, so this covariance enters w01 alone and
  // not the diagonal terms.
  rows[4][7] = rows[7][4] = 0.5;  // interaction 0 -> 0 with 1 -> 1
  const double c = (P - 1.0) / (t * P);
  // With c = 1/3: w00 = 1 + 12/9 = 2.333, w11 = 2 + 14/9 = 3.556 and w01 = 0.25 + 0.5/9 = 0.306,
  // so the printed difference is 5.278.
  const double w00 = 1.0 + c * c * (5.0 + 7.0), w11 = 2.0 + c * c * (6.0 + 8.0), w01 = 0.25 + c * c * 0.5;
  char expected[64];
  std::snprintf(expected, sizeof expected, "\n%7.3lf\n\n", w00 + w11 - 2.0 * w01);
  EXPECT_EQ(Written([&](std::FILE* f) { record_.WritePairwiseVariances(f, kInteraction, t, P, q, rows.data()); }),
            std::string("Pairwise variances (Direct effects)\n") + expected);
}

// A report that cannot be created, or that cannot be written whole (a full
// disk, /dev/full), is a warning; the labels that carry the design are
// filled all the same.
TEST_F(CrossoverReport, UnwritableFileWarnsAndStillFillsTheLabels) {
  const std::string missing = ::testing::TempDir() + "no_such_folder/report.txt";
  // The first path fails in fopen because its folder does not exist. /dev/full opens normally and
  // refuses the data, which may be noticed only when the buffer is flushed on closing, so the two
  // cases take different ways to a warning.
  const std::pair<std::string, std::string> cases[] = {{missing, "Cannot open file " + missing},
                                                       {"/dev/full", "Cannot write file /dev/full"}};
  for (const auto& [path, warning] : cases) {
    // Made anew for each case, so that the count of one box below covers this case alone.
    orv::TestHooks hooks;
    SetPopupsEnabled(true);
    std::snprintf(record_.ReportFile, sizeof record_.ReportFile, "%s", path.c_str());
    std::vector<char> cells(18 * 4, 'x');
    EXPECT_EQ(record_.WriteCrossoverReport({cells.data(), 4}), 0);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text, warning);
    EXPECT_EQ(hooks.boxes[0].caption, "Warning");
    EXPECT_EQ(std::string(&cells[0]), "1");
    // Cell 17 is the last one, period 3 and subject 6. Together with cell 0 it shows that the
    // table was filled to its end although the report failed.
    EXPECT_EQ(std::string(&cells[17 * 4]), "3");
  }
}

}  // namespace
