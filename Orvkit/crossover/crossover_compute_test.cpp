#include "crossover/crossover_compute.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crossover/crossover_exports.h"
#include "crossover/crossover_test_support.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "frame/window/ghost_dialog.h"
#include "platform/test_hooks.h"
#include "test_support/test_files.h"

namespace orv {
namespace {

constexpr size_t kLabel = 8;

// Orvane_computeCrossover as a host calls it, headless, on a step clock.
class ComputeCrossoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPopupsEnabled(false);
    SetEventSource(&clock);
    record = crossovertest::Williams3Record();
    std::snprintf(record.ReportFile, sizeof record.ReportFile, "/tmp/orv_crossover_compute_%d.report",
                  static_cast<int>(getpid()));
    std::memset(&results, 0x55, sizeof results);
  }
  void TearDown() override {
    SetEventSource(nullptr);
    std::remove(record.ReportFile);
  }

  int Compute(double minutes) {
    labels.assign(size_t(record.NumberOfPeriods) * record.NumberOfSubjects * kLabel, 'x');
    return Orvane_computeCrossover(nullptr, 0, 0, minutes, &record, labels.data(), kLabel, &results, error,
                                   sizeof error);
  }
  std::string Label(int period, int subject) const {
    return &labels[(size_t(period) * record.NumberOfSubjects + subject) * kLabel];
  }
  bool ResultsUntouched() const {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&results);
    for (size_t k = 0; k < sizeof results; ++k)
      if (bytes[k] != 0x55) return false;
    return true;
  }

  TestHooks hooks;
  crossovertest::StepClock clock{hooks.clock, 2000};
  GateErrorFile gate;
  CrossoverParameters record;
  static CrossoverResults results;  // about 242 KB
  std::vector<char> labels;
  char error[256] = "";
};

CrossoverResults ComputeCrossoverTest::results;

TEST_F(ComputeCrossoverTest, FoundDesignFillsResultsLabelsAndReport) {
  ASSERT_EQ(1, Compute(0.05));
  EXPECT_STREQ("Valid design parameters", error);
  EXPECT_EQ(0, std::memcmp(&results, &g_CrossoverResults, sizeof results));
  EXPECT_NEAR(0.8, results.EffectGroupEfficiency[0], 1e-6);
  EXPECT_NEAR(2.0 / 3, results.EffectGroupEfficiency[1], 1e-6);
  EXPECT_EQ(36.0, results.PeriodCountSquares);
  // Every subject a permutation of 1..3, read from the labels.
  for (int s = 0; s < 6; ++s) {
    std::string subject;
    for (int j = 0; j < 3; ++j) subject += Label(j, s);
    std::sort(subject.begin(), subject.end());
    EXPECT_EQ("123", subject);
  }
  const std::string text = testfiles::ReadFile(record.ReportFile);
  EXPECT_NE(std::string::npos, text.find("     Direct effects       =   0.800000      ( 0.900)\n"));
  EXPECT_NE(std::string::npos, text.find("   1   |   " + Label(0, 0) + "   " + Label(0, 1)));
  // Released after the run.
  EXPECT_EQ(nullptr, g_OutputDesign);
  EXPECT_EQ(nullptr, g_CrossoverVariances);
}

// A report that cannot be written is warned about before the search, with
// the system's reason; the search still gives its design, and the run's
// text says why there is no report. One that fails only when it is written
// (a full disk) gives the writer's warning and says so too.
TEST_F(ComputeCrossoverTest, ReportThatCannotBeWrittenStillGivesTheDesign) {
  struct Case {
    const char* path;
    std::vector<std::string> boxes;  // in order, caption "Warning"
    const char* error;
  };
  const Case cases[] = {
      {"/tmp/orv_no_such_folder/x/report.txt",
       {"Report /tmp/orv_no_such_folder/x/report.txt cannot be created in the folder /tmp/orv_no_such_folder/x: "
        "No such file or directory; the design is searched without it"},
       "Report /tmp/orv_no_such_folder/x/report.txt cannot be created in the folder /tmp/orv_no_such_folder/x: "
       "No such file or directory"},
      {"/tmp", {"Report /tmp cannot be opened for writing: Is a directory; the design is searched without it"},
       "Report /tmp cannot be opened for writing: Is a directory"},
      {"/dev/full", {"Cannot write file /dev/full"}, "The report was not written: /dev/full"},
  };
  // The fixture removes its report at the end: never one of these (no
  // assertion below returns early).
  const std::string ownReport = record.ReportFile;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::snprintf(record.ReportFile, sizeof record.ReportFile, "%s", c.path);
    SetPopupsEnabled(true);
    hooks.boxes.clear();
    EXPECT_EQ(1, Compute(0.05));
    std::vector<std::string> boxes;
    for (const auto& box : hooks.boxes) {
      EXPECT_EQ("Warning", box.caption);
      boxes.push_back(box.text);
    }
    EXPECT_EQ(c.boxes, boxes);
    EXPECT_STREQ(c.error, error);
    for (int j = 0; j < 3; ++j)
      for (int s = 0; s < 6; ++s) EXPECT_TRUE(Label(j, s) == "1" || Label(j, s) == "2" || Label(j, s) == "3");
    EXPECT_NEAR(0.8, results.EffectGroupEfficiency[0], 1e-6);
  }
  std::snprintf(record.ReportFile, sizeof record.ReportFile, "%s", ownReport.c_str());
}

TEST_F(ComputeCrossoverTest, RefusedRecordOpensNoWindow) {
  record.SubjectsOptimization = 0;
  EXPECT_EQ(0, Compute(0.05));
  EXPECT_STREQ("Period optimisation can only be done in conjunction with subject optimisation", error);
  EXPECT_EQ("Fatal error : Invalid design parameters: Period optimisation can only be done in conjunction "
            "with subject optimisation\n",
            gate.Text());
  EXPECT_EQ(0, hooks.view.showCalls);
  EXPECT_EQ("", hooks.view.title);
  EXPECT_TRUE(ResultsUntouched());
  EXPECT_EQ(std::string(kLabel, 'x'), std::string(labels.data(), kLabel));
  // The caller's error buffer bounds the text.
  char shortError[10];
  EXPECT_EQ(0, Orvane_computeCrossover(nullptr, 0, 0, 0.05, &record, nullptr, 0, &results, shortError,
                                       sizeof shortError));
  EXPECT_STREQ("Period op", shortError);
}

// The check a host asks before it sizes its tables: the search entry's
// verdict and text, with nothing shown and no window.
TEST_F(ComputeCrossoverTest, CheckAloneGivesTheSearchsVerdict) {
  EXPECT_EQ(1, Orvane_checkCrossover(&record, error, sizeof error));
  EXPECT_STREQ("", error);
  CrossoverParameters big = record;
  big.NumberOfTreatments = 4;
  big.NumberOfPeriods = 4;
  big.NumberOfSubjects = 25000000;
  big.SubjectsOptimization = big.PeriodsOptimization = 0;
  EXPECT_EQ(0, Orvane_checkCrossover(&big, error, sizeof error));
  EXPECT_EQ(0u, std::string(error).find("Not enough memory to run this design (work tables of ")) << error;
  record.SubjectsOptimization = 0;
  EXPECT_EQ(0, Orvane_checkCrossover(&record, error, sizeof error));
  EXPECT_STREQ("Period optimisation can only be done in conjunction with subject optimisation", error);
  EXPECT_EQ("", gate.Text());
  EXPECT_EQ(0, hooks.view.showCalls);
  EXPECT_EQ(0, Orvane_checkCrossover(nullptr, nullptr, 0));
}

TEST_F(ComputeCrossoverTest, LabelCellsTooSmallAreRefusedBeforeTheSearch) {
  record.NumberOfTreatments = 6;
  crossovertest::SetTreatmentFactors(record, {2, 3});
  std::vector<char> cells(size_t(3) * 6 * 5, 'x');
  EXPECT_EQ(0, Orvane_computeCrossover(nullptr, 0, 0, 0.05, &record, cells.data(), 5, &results, error,
                                       sizeof error));
  EXPECT_STREQ("Label cells of 5 bytes cannot hold the longest label (6 bytes)", error);  // "(2,3)"
  EXPECT_EQ(0, hooks.view.showCalls);
  EXPECT_TRUE(ResultsUntouched());
}

TEST_F(ComputeCrossoverTest, StoppedBeforeAnyDesignLeavesResultsAndLabels) {
  clock.stopAt = 2;  // the first pump of the repair
  EXPECT_EQ(0, Compute(0.05));
  EXPECT_STREQ(kNoCrossoverDesign, error);
  EXPECT_EQ("No design generated : Check design parameters\n", gate.Text());
  EXPECT_TRUE(ResultsUntouched());
  for (char c : labels) ASSERT_EQ('x', c);
  EXPECT_EQ(nullptr, std::fopen(record.ReportFile, "r"));
  EXPECT_EQ(nullptr, g_OutputDesign);
  EXPECT_EQ(nullptr, g_CrossoverVariances);
}

TEST_F(ComputeCrossoverTest, NoConnectedDesignEndsAtTheTimeLimit) {
  // One fixed period "1 1 1 1 1 1": no treatment but 1 is ever followed, so
  // no design is connected. The question comes once (nobody answers: Yes).
  crossovertest::StartDesignFile file("1 1 1 1 1 1\n");
  crossovertest::StepClock slow(hooks.clock, 5);
  SetEventSource(&slow);
  record.NumberOfPeriods = 2;
  record.PeriodsOptimization = 0;
  record.SubjectsOptimization = 0;
  record.FixedPeriods = 1;
  EXPECT_EQ(0, Compute(2.0));
  EXPECT_STREQ(kNoCrossoverDesign, error);
  EXPECT_EQ("No design generated : Check design parameters\n", gate.Text());
  EXPECT_GT(slow.pumps, 5 * 120);
  EXPECT_LT(slow.pumps, 5 * 130);
  int questions = 0;
  for (const auto& box : hooks.boxes) questions += box.caption == "No design found";
  EXPECT_EQ(1, questions);
  EXPECT_NE(std::string::npos, hooks.boxes[0].text.find("difficulty finding a starting design"));
}

// A start-design file that is missing or unusable: the warning names the
// file's fault, and the run's reason says that, not a connection or a stop.
TEST_F(ComputeCrossoverTest, UnusableStartDesignFileIsTheReason) {
  struct Case {
    const char* name;
    const char* file;  // null: no file
    const char* reason;
  };
  const Case cases[] = {
      {"missing", nullptr,
       "no design generated: cannot open the start design file /tmp/orv_crossover_no_such_file, which holds the "
       "fixed periods"},
      {"beyond int", "1 2 3 4294967297 1 2\n",
       "no design generated: Start design file "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<crossovertest::StartDesignFile> file(c.file ? new crossovertest::StartDesignFile(c.file)
                                                                : nullptr);
    std::unique_ptr<crossovertest::StartDesignFileName> missing(
        c.file ? nullptr : new crossovertest::StartDesignFileName("/tmp/orv_crossover_no_such_file"));
    record.FixedPeriods = 1;
    EXPECT_EQ(0, Compute(0.05));
    EXPECT_EQ(0u, std::string(error).find(c.reason)) << error;
    EXPECT_TRUE(ResultsUntouched());
  }
  EXPECT_NE(std::string::npos, std::string(error).find("line 1: 4294967297 in period 1 of subject 4 is not a treatment"))
      << error;
}

TEST_F(ComputeCrossoverTest, NoBalancedDesignWithinTheTimeLimitSaysSo) {
  // 5 treatments in 3 periods: the dealt start repeats treatments within
  // subjects, and a few steps of the descent do not spread them.
  crossovertest::StepClock slow(hooks.clock, 5);
  SetEventSource(&slow);
  record.NumberOfTreatments = 5;
  record.NumberOfPeriods = 3;
  record.NumberOfSubjects = 10;
  EXPECT_EQ(0, Compute(0.02));
  EXPECT_LT(slow.pumps, 20);
  EXPECT_STREQ("no design met the subject and period balance within the time limit", error);
  EXPECT_EQ("No design generated : no design met the subject and period balance within the time limit\n",
            gate.Text());
  EXPECT_TRUE(ResultsUntouched());
  EXPECT_EQ(nullptr, std::fopen(record.ReportFile, "r"));
}

// A set-up that outlasts the time limit: the start's information matrix
// under the interaction model (224 parameters) takes several poll
// intervals to invert, and a second passes at every pump. The inverse asks
// the window within its first rows, the limit has passed, and the search
// ends there with the reason, before a second repair pass.
TEST_F(ComputeCrossoverTest, ASetUpPastTheTimeLimitEndsInsideItsInverse) {
  crossovertest::StepClock slow(hooks.clock, 1);
  SetEventSource(&slow);
  record.NumberOfTreatments = 14;
  record.NumberOfPeriods = 5;
  record.NumberOfSubjects = 60;
  record.CarryoverModel = kInteraction;
  record.SubjectsOptimization = 0;
  record.PeriodsOptimization = 0;
  EXPECT_EQ(0, Compute(0.0));
  EXPECT_STREQ("The time limit ran out before a first design was recorded", error);
  EXPECT_EQ("No design generated : The time limit ran out before a first design was recorded\n", gate.Text());
  // The window's first pump, then the inverse's first question.
  EXPECT_EQ(slow.pumps, 2);
  EXPECT_TRUE(ResultsUntouched());
}

// A Ctrl-C during the set-up of a large interaction model: the window asks
// every few milliseconds of work while it builds the model's projector (52
// outer products of order 2600 for 50 treatments), so the interrupt taken
// at its first question ends the run there, long before the residual
// matrix of the 3600 units or any inverse.
TEST_F(ComputeCrossoverTest, InterruptWhileTheModelIsBuiltEndsTheRunThere) {
  record.NumberOfTreatments = 50;
  record.NumberOfPeriods = 4;
  record.NumberOfSubjects = 900;
  record.CarryoverModel = kInteraction;
  record.SubjectsOptimization = 0;
  record.PeriodsOptimization = 0;
  clock.interruptAt = 2;  // the window's first pump, then the projector's first question
  EXPECT_EQ(0, Compute(60.0));
  EXPECT_STREQ(kStoppedReason, error);
  EXPECT_EQ(clock.pumps, 2);
  EXPECT_TRUE(ResultsUntouched());
}

TEST_F(ComputeCrossoverTest, InterruptDuringTheAnnealingKeepsTheBestDesign) {
  record.NumberOfTreatments = 4;
  record.NumberOfPeriods = 4;
  record.NumberOfSubjects = 4;
  record.SubjectsOptimization = 0;
  record.PeriodsOptimization = 0;
  clock.interruptAt = 20000;
  EXPECT_EQ(1, Compute(60.0));
  EXPECT_LT(clock.pumps, 20010);
  EXPECT_GT(results.EffectGroupEfficiency[0], 0.5);
  for (int j = 0; j < 4; ++j)
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(Label(j, s) >= "1" && Label(j, s) <= "4") << Label(j, s);
}

}  // namespace
}  // namespace orv
