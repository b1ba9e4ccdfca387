/*
 * Checks the exported calls from a host's side, mostly by running the same design through a
 * request file and through arguments and comparing the columns. ExportsTest replaces the search
 * stages and the output writer with doubles, so it can check answer text, statuses, keyword lines
 * and kept settings exactly. LibraryStagesTest runs the library's own stages in a temporary
 * working directory, with scripted stop events to end long searches. Settings and columns are
 * library-wide, so each fixture's TearDown clears what its tests may leave behind.
 */
#include "frame/api/exports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/driver/driver_test_doubles.h"
#include "frame/api/keyed_buffers.h"
#include "frame/request/request_file.h"
#include "frame/state/rolling_log.h"
#include "frame/state/shared_globals.h"
#include "platform/test_hooks.h"
#include "test_support/test_files.h"

namespace {

using orv::testing::DesignCall;
using orv::testing::DesignOutputs;

// One call of the Orvane export; the columns are copied while valid.
struct ExportResult {
  // Stays with empty vectors unless the status is 800. A column the design has none of is empty
  // too, which the row-column test relies on.
  int status = 0;
  int plots = 0;
  std::vector<int> replicate, plot, block, row, column, treatment;
};

// Passes the call field by field in the export's argument order. The vectors are copies, so a
// result can still be compared after a later design call has freed the library's columns.
ExportResult CallOrvane(const DesignCall& c) {
  DesignOutputs o;
  ExportResult r;
  using orv::testing::Data;
  r.status = Orvane(c.bBlockDesign, c.iResolvable, c.iTreatments, c.iBlocks, c.iPlots, c.iRows,
                    c.iColumns, c.iReplicates, c.bTwoStage, c.bAlpha, c.bCyclic, c.bSpatial,
                    c.iSpatialType, c.fSpatialDecayFactor, c.iLatinizedBlocks, c.iLatinizedRows,
                    c.iLatinizedColumns, c.iReplicateGroups, Data(c.replicateGroupSizes),
                    c.iTreatmentFactors, Data(c.factorLevels), c.iTreatmentGroups,
                    Data(c.treatmentGroupSizes), c.iSeedAnnealing, c.iSeedRandomization,
                    c.iNumberOfLocations, c.iUnitsPerLocation, c.fUnitsPerBlock,
                    c.iBlocksizeReplicatedTreatments, c.bShowProgress, c.fTimeStage1,
                    c.fTimeStage2, c.fTimeSpatial, &o.plots, &o.replicate, &o.plot, &o.block,
                    &o.row, &o.column, &o.treatmentValues, &o.treatment, 0);
  // The outputs are written on status 800 only, so there is nothing to copy on any other.
  if (r.status != 800) return r;
  r.plots = o.plots;
  r.replicate = DesignOutputs::Copy(o.replicate, o.plots);
  r.plot = DesignOutputs::Copy(o.plot, o.plots);
  r.block = DesignOutputs::Copy(o.block, o.plots);
  r.row = DesignOutputs::Copy(o.row, o.plots);
  r.column = DesignOutputs::Copy(o.column, o.plots);
  r.treatment = DesignOutputs::Copy(o.treatment, o.treatmentValues);
  return r;
}

// The request file of a call (fixed part only; the annealing seed is the
// randomisation seed).
std::string RequestText(const DesignCall& c) {
  // The reader takes values by position, so this order is the file format. The three counts are
  // written without their lists, so a call with lists, such as one with two treatment factors, has
  // to go through CallOrvane.
  std::ostringstream s;
  s << c.bBlockDesign << " " << c.iResolvable << "\n"
    << c.iTreatments << " " << c.iBlocks << " " << c.iPlots << " " << c.iRows << " "
    << c.iColumns << " " << c.iReplicates << "\n"
    << c.bTwoStage << " " << c.bAlpha << " " << c.bCyclic << "\n"
    << c.iLatinizedBlocks << " " << c.iLatinizedRows << " " << c.iLatinizedColumns << "\n"
    << c.iReplicateGroups << "\n"
    << c.iTreatmentFactors << "\n"
    << c.iTreatmentGroups << "\n"
    << c.iSeedRandomization << "\n"
    << c.bShowProgress << " " << c.fTimeStage1 << " " << c.fTimeStage2 << "\n";
  return s.str();
}

// Answer values after the status line ("*" is 0).
std::vector<int> AnswerValues(const std::string& answer) {
  std::istringstream in(answer.substr(answer.find('\n') + 1));
  std::vector<int> values;
  for (std::string token; in >> token;) values.push_back(token == "*" ? 0 : std::stoi(token));
  return values;
}

// Joins columns in the order the answer file lists them, so one comparison covers both values and
// order.
std::vector<int> Concat(std::initializer_list<const std::vector<int>*> parts) {
  std::vector<int> all;
  for (const auto* p : parts) all.insert(all.end(), p->begin(), p->end());
  return all;
}

class ExportsTest : public ::testing::Test {
 protected:
  // The options, the parent and the popup request are globals that outlive a test. Resetting them
  // here lets the next test start from known values, such as the null parent that the first test
  // expects.
  void TearDown() override {
    Orvane_logOption(eLogOff);
    Orvane_reportMode(eReportFull);
    Orvane_setParent(nullptr);
    Orvane_enablePopups(0);
    FreeKeyedBuffers(nullptr);
  }
  std::string Path(const std::string& name) const { return m_Dir + "/" + name; }
  void WriteFile(const std::string& name, const std::string& text) {
    testfiles::WriteFile(Path(name), text);
  }
  std::string ReadFile(const std::string& name) {
    std::string text;
    return orv::ReadWholeFile(Path(name), text) ? text : std::string("<none>");
  }
  // Overwrites request.req each time and returns the status of the call, so one test can send
  // several requests in turn.
  int Request(const std::string& text, const std::string& answer = "answer.txt") {
    WriteFile("request.req", text);
    return Orvane_StavRelCall(Path("request.req").c_str(), Path(answer).c_str());
  }

  orv::TestHooks m_Hooks;
  orv::testing::DriverDoubles m_Doubles;
  testfiles::TempDir m_Temp{"orv_exports"};
  // Initialised from m_Temp, so it must stay declared after it.
  const std::string m_Dir = m_Temp.path();
  orv::GateErrorFile m_Err;
};

TEST_F(ExportsTest, ParentHandleAndPopupRequestAreKept) {
  EXPECT_EQ(Orvane_getParent(), nullptr);
  // Only the address matters: the handle is stored and given back as it came.
  int window = 0;
  Orvane_setParent(&window);
  EXPECT_EQ(Orvane_getParent(), &window);
  // The request and the gate are separate flags. Whatever the gate was before, asking for popups
  // must leave it so.
  const bool gate = g_PopupsEnabled;
  Orvane_enablePopups(1);
  EXPECT_TRUE(g_PopupsRequested);
  EXPECT_EQ(g_PopupsEnabled, gate);  // nothing visible changes
}

// The first two owners are on the heap so that the test decides when each one ends. The assignment
// makes the third owner drop the object it was built with and join the shared one.
TEST_F(ExportsTest, CopiesOfACoreShareOneDesignObject) {
  auto* first = new Orvane_Core;
  QEL::IOrvane* object = first->get();
  auto* copy = new Orvane_Core(*first);
  Orvane_Core assigned;
  assigned = *copy;
  EXPECT_EQ(copy->get(), object);
  EXPECT_EQ(assigned.get(), object);
  delete first;
  delete copy;
  // The object lives on with its last owner.
  object->SetTimeOverride(1.0);
  // The value is written and read after two of three owners are gone, so a wrong owner count would
  // show here as use of a destroyed object.
  EXPECT_EQ(static_cast<QEL::Orvane*>(assigned.get())->TimeOverride(), 1.0);
}

TEST_F(ExportsTest, RequestPathAndArgumentsGiveTheSameColumns) {
  // The report mode changes only the layout of the answer. AnswerValues splits at white space, so
  // the same comparison serves both modes.
  for (int reportMode : {0, 1}) {
    Orvane_reportMode(static_cast<EReportMode>(reportMode));
    DesignCall call;
    ASSERT_EQ(Request(RequestText(call)), 800);
    const std::string answer = ReadFile("answer.txt");
    ASSERT_EQ(answer.substr(0, answer.find('\n') + 1), "0\t1\t0\t1\n");
    ExportResult direct = CallOrvane(call);
    ASSERT_EQ(direct.status, 800);
    // For the default call each of the three columns has 7 x 3 = 21 values, so 63 values are
    // compared.
    EXPECT_EQ(AnswerValues(answer), Concat({&direct.treatment, &direct.block, &direct.plot}));
  }
}

// The cyclic design with initial block {0, 1, 3} (mod 7), one plot left empty.
class FixedCyclicWriter : public orv::DesignOutputWriter {
 public:
  // Index k is the plot within the block and b the block. Block b = 4 gets (4+0)%7+1 = 5,
  // (4+1)%7+1 = 6 and (4+3)%7+1 = 1. The label 0 at k = 0, b = 1 stands for the empty plot and
  // must come out as "*".
  bool Write(const DesignParameters&, orv::PlotLabelTable labels, std::string&) const override {
    const int offsets[3] = {0, 1, 3};
    for (int k = 0; k < 3; ++k)
      for (int b = 0; b < 7; ++b)
        std::snprintf(labels[0][0][k][b], 6, "%d", (k == 0 && b == 1) ? 0 : (b + offsets[k]) % 7 + 1);
    return true;
  }
};

TEST_F(ExportsTest, GoldenAnswersInBothReportModes) {
  FixedCyclicWriter writer;
  orv::SetDesignOutputWriter(&writer);
  // The treatments run through all blocks for plot 1, then for plot 2, then for plot 3. The block
  // list therefore repeats 1 to 7 three times, and the plot list has seven 1s, seven 2s and seven
  // 3s. Both modes print these lists six to a line.
  const std::string lists =
      "     1      2      3      4      5      6 \n"  // blocks
      "     7      1      2      3      4      5 \n"
      "     6      7      1      2      3      4 \n"
      "     5      6      7 \n"
      "     1      1      1      1      1      1 \n"  // plots
      "     1      2      2      2      2      2 \n"
      "     2      2      3      3      3      3 \n"
      "     3      3      3 \n";
  // Compact mode prints the treatments six to a line as well, so 21 values take three full lines
  // and one of three.
  Orvane_reportMode(eReportCompact);
  ASSERT_EQ(Request(RequestText(DesignCall())), 800);
  EXPECT_EQ(ReadFile("answer.txt"),
            "0\t1\t0\t1\n\n"
            "     1      *      3      4      5      6 \n"
            "     7      2      3      4      5      6 \n"
            "     7      1      4      5      6      7 \n"
            "     1      2      3 \n" +
                lists);
  // Full mode prints one treatment to a line, with a blank line after every sixth. The "*" stands
  // in a narrower field than the numbers, and the expected text keeps that.
  Orvane_reportMode(eReportFull);
  ASSERT_EQ(Request(RequestText(DesignCall())), 800);
  EXPECT_EQ(ReadFile("answer.txt"),
            "0\t1\t0\t1\n\n"
            "        1\n     *\n        3\n        4\n        5\n        6\n\n"
            "        7\n        2\n        3\n        4\n        5\n        6\n\n"
            "        7\n        1\n        4\n        5\n        6\n        7\n\n"
            "        1\n        2\n        3\n" +
                lists);
  // The local writer ends with this test, so the fixture's double is put back first.
  orv::SetDesignOutputWriter(&m_Doubles.writer);
}

// Two replicates of 3 x 4 plots give 24 plots for 12 treatments. A row-column design has no block
// or plot column, so the answer goes from the treatments to replicate, row and column, 4 x 24 = 96
// values.
TEST_F(ExportsTest, ResolvableRowColumnAnswerCarriesReplicatesRowsAndColumns) {
  DesignCall call;
  call.bBlockDesign = 0;
  call.iResolvable = 1;
  call.iTreatments = 12;
  call.iBlocks = 0;
  call.iPlots = 0;
  call.iRows = 3;
  call.iColumns = 4;
  call.iReplicates = 2;
  call.bCyclic = 0;
  ASSERT_EQ(Request(RequestText(call)), 800);
  ExportResult direct = CallOrvane(call);
  ASSERT_EQ(direct.status, 800);
  EXPECT_TRUE(direct.block.empty());
  EXPECT_TRUE(direct.plot.empty());
  ASSERT_EQ(direct.replicate.size(), 24u);
  EXPECT_EQ(AnswerValues(ReadFile("answer.txt")),
            Concat({&direct.treatment, &direct.replicate, &direct.row, &direct.column}));
}

// The call in between differs in kind, stages, factors (3 x 4 = 12 treatments) and annealing seed.
// Anything it left in the shared work areas would change the repeated first design.
TEST_F(ExportsTest, AnotherKindBetweenTwoEqualRequestsLeavesNoTrace) {
  DesignCall a;
  DesignCall b;
  b.bBlockDesign = 0;
  b.iResolvable = 1;
  b.iTreatments = 12;
  b.iRows = 3;
  b.iColumns = 4;
  b.iReplicates = 2;
  b.bCyclic = 0;
  b.bTwoStage = 1;
  b.iTreatmentFactors = 2;
  b.factorLevels = {3, 4};
  b.iSeedAnnealing = 99;
  ExportResult first = CallOrvane(a);
  ASSERT_EQ(first.status, 800);
  ASSERT_EQ(CallOrvane(b).status, 800);
  ExportResult again = CallOrvane(a);
  ASSERT_EQ(again.status, 800);
  EXPECT_EQ(first.treatment, again.treatment);
  EXPECT_EQ(first.block, again.block);
  EXPECT_EQ(first.plot, again.plot);
}

TEST_F(ExportsTest, FileStatuses) {
  // A request that cannot be read ends the call before an answer file is made, as the next check
  // shows.
  EXPECT_EQ(Orvane_StavRelCall(Path("missing.req").c_str(), Path("answer.txt").c_str()), 404);
  EXPECT_EQ(ReadFile("answer.txt"), "<none>");
  WriteFile("request.req", RequestText(DesignCall()));
  // The request is valid here, so the 405 comes from the answer path alone: its folder "no" does
  // not exist.
  EXPECT_EQ(Orvane_StavRelCall(Path("request.req").c_str(), Path("no/answer.txt").c_str()), 405);
  EXPECT_EQ(ReadFile("no/answer.txt"), "<none>");
  EXPECT_EQ(Orvane_StavRelCall(nullptr, Path("answer.txt").c_str()), 404);
  // A folder in the answer's place: 405 before any search runs.
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  EXPECT_EQ(Orvane_StavRelCall(Path("request.req").c_str(), Path("folder").c_str()), 405);
  // The list of stage calls belongs to this test's fixture, so the check covers all four calls
  // above, not just the last.
  EXPECT_TRUE(m_Doubles.script.calls.empty());
}

TEST_F(ExportsTest, FailureAnswers) {
  const std::string base = RequestText(DesignCall());
  struct Case {
    std::string text;
    std::string answer;
  };
  // A list follows its count directly when the count is above 1. In the first case 3 replicate
  // groups are announced but only 1 and 2 follow, which gives 19. In the second the level after 7
  // is no number, giving 17, and in the third 2 treatment groups have the single size 3, giving
  // 24. The next two are complete but ask for block design 2 and for 1 treatment. In the sixth,
  // 99999999999 does not fit an int.
  const Case cases[] = {
      {"1 0 7 7 3 0 0 3 0 0 1 0 0 0 3 1 2", "19 0 0 0\n"},
      {"1 0 7 7 3 0 0 3 0 0 1 0 0 0 1 2 7 x", "17 0 0 0\n"},
      {"1 0 7 7 3 0 0 3 0 0 1 0 0 0 1 1 2 3", "24 0 0 0\n"},
      {"2 0 7 7 3 0 0 3 0 0 1 0 0 0 1 1 1 5 0 0.1 0.1", "1 0 0 0\n"},
      {"1 0 1 7 3 0 0 3 0 0 1 0 0 0 1 1 1 5 0 0.1 0.1", "3 0 0 0\n"},
      {"1 0 99999999999 7 3", "406 0 0 0\n"},
      {base + "design-logpath " + std::string(250, 'x') + "\n", "407 0 0 0\n"},
  };
  for (const Case& c : cases) {
    const int status = Request(c.text);
    EXPECT_EQ(ReadFile("answer.txt"), c.answer) << c.text;
    // The returned status and the one in the answer must agree, whether reading or validation
    // refused the request.
    EXPECT_EQ(std::to_string(status) + " 0 0 0\n", c.answer);
  }
  // The same request gives 800 in other tests, so the 30 comes from this failed lookup alone.
  m_Doubles.script.finds["COrvAnnRunDialog"] = false;
  EXPECT_EQ(Request(base), 30);
  EXPECT_EQ(ReadFile("answer.txt"), "30 0 0 0\n");
}

TEST_F(ExportsTest, KeywordLinesReachTheRun) {
  const std::string text = RequestText(DesignCall()) +
                           "design-logpath " + Path("my.log") + "\n"
                           "seed-annealing 77\n"
                           "weights 1 2 3 4 5\n"
                           "activateinteractivemode 1\n"
                           "activateservicemode 1\n";
  DesignCall shown;
  shown.bShowProgress = 1;
  // Joins the fixed part that has progress on with the keyword lines, which are cut from text at
  // the length of the default fixed part.
  ASSERT_EQ(Request(RequestText(shown) + text.substr(RequestText(DesignCall()).size())), 800);
  // A reference into the recorded calls; the checks after the next request fetch the last call
  // again.
  const orv::testing::StageCall& run = m_Doubles.script.calls.back();
  EXPECT_EQ(std::string(run.parameters.DesignLogFile), Path("my.log"));
  // The fixed part has a single seed, 5. The keyword replaces it for annealing only, so
  // randomisation keeps the 5.
  EXPECT_EQ(run.parameters.Seed_annealing, 77);
  EXPECT_EQ(run.parameters.Seed_randomization, 5);
  EXPECT_EQ(run.parameters.WeightsRowColumn, 1.0);
  // The fifth weight is the telling one: the first, 1, equals its default and would pass even if
  // the line were ignored.
  EXPECT_EQ(run.parameters.WeightsIntFactorial, 5.0);
  // Service mode with progress shown: hidden and not interactive.
  EXPECT_EQ(run.options.bInteractiveMode, 0);
  EXPECT_EQ(run.options.bShowProgress, 0);

  // Without a complete weights line validation's defaults apply.
  ASSERT_EQ(Request(RequestText(DesignCall()) + "weights 1 2 3 4\n"), 800);
  // The fourth number was 4, so 0.5 shows that an incomplete line is dropped whole rather than
  // used as far as it goes.
  EXPECT_EQ(m_Doubles.script.calls.back().parameters.WeightsMainFactorial, 0.5);
  EXPECT_EQ(m_Doubles.script.calls.back().parameters.WeightsRowColumn, 1.0);
}

TEST_F(ExportsTest, SameSeedsSameAnswer) {
  ASSERT_EQ(Request(RequestText(DesignCall())), 800);
  const std::string first = ReadFile("answer.txt");
  ASSERT_EQ(Request(RequestText(DesignCall())), 800);
  EXPECT_EQ(ReadFile("answer.txt"), first);
  DesignCall other;
  other.iSeedRandomization = 6;
  ASSERT_EQ(Request(RequestText(other)), 800);
  // Only the randomisation seed went from 5 to 6, so the answer must depend on it.
  EXPECT_NE(ReadFile("answer.txt"), first);
}

// Each option shows in the flags only after the design call that follows it, so every step sets an
// option, runs a request and then looks. The reserved flag stays on when the console option
// follows, and only the off option clears both.
TEST_F(ExportsTest, LogOptionPersistsAndAccumulates) {
  Orvane_logOption(eLogReserved);
  ASSERT_EQ(Request(RequestText(DesignCall())), 800);
  EXPECT_TRUE(g_LogReservedFlag);
  EXPECT_FALSE(g_LogToConsole);
  // With the console off, the call's name must not reach the rolling log either.
  EXPECT_EQ(RollingLogText().find("performStavRelRequest"), std::string::npos);

  Orvane_logOption(eLogConsole);
  testing::internal::CaptureStdout();
  ASSERT_EQ(Request(RequestText(DesignCall())), 800);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(g_LogReservedFlag);
  EXPECT_TRUE(g_LogToConsole);
  EXPECT_NE(out.find("__ QEL C - performStavRelRequest __ \n"), std::string::npos);
  EXPECT_NE(out.find("bBlockDesign =1 iResolvable=0\n"), std::string::npos);
  EXPECT_NE(out.find("\n\"Block Factors\"\n"), std::string::npos);

  Orvane_logOption(eLogOff);
  testing::internal::CaptureStdout();
  ASSERT_EQ(Request(RequestText(DesignCall())), 800);
  // Compares with empty output, so a single line still logged after switching off would fail the
  // test.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(g_LogToConsole);
  EXPECT_FALSE(g_LogReservedFlag);
}

// ---- The library's own stages and writer

class LibraryStagesTest : public ::testing::Test {
 protected:
  // The working directory belongs to the whole process, so it is noted first for TearDown to
  // restore. Relative names in these tests then fall in the temporary directory.
  void SetUp() override {
    ASSERT_NE(getcwd(m_Home, sizeof m_Home), nullptr);
    ASSERT_EQ(chdir(m_Dir.c_str()), 0);  // the design log goes to the working directory
    testing::internal::CaptureStdout();
  }
  void TearDown() override {
    // Ends the capture begun in SetUp and drops its text; these tests read the log file instead.
    testing::internal::GetCapturedStdout();
    FreeKeyedBuffers(nullptr);
    ASSERT_EQ(chdir(m_Home), 0);
  }

  // A design object's results after one call, with its columns.
  struct Run {
    // Holds copies only, since the design object they come from ends with RunOnCore.
    int status = 0;
    ExportResult columns;
    std::vector<double> efficiency, bounds, factorial;
    std::vector<int> concurrences, randomisation;
  };
  // Drives a design object directly, because the exports do not give access to its results. It
  // skips BeginDesignCall and so has to free the previous columns itself.
  Run RunOnCore(const DesignCall& c) {
    FreeKeyedBuffers(nullptr);
    Orvane_Core core;
    DesignOutputs o;
    Run run;
    run.status = orv::testing::RunDesign(*core.get(), c, o);
    if (run.status != 800) return run;
    run.columns.treatment = DesignOutputs::Copy(o.treatment, o.treatmentValues);
    run.columns.block = DesignOutputs::Copy(o.block, o.plots);
    run.columns.plot = DesignOutputs::Copy(o.plot, o.plots);
    QEL::IResults& r = *core.get()->GetDesignInfo()->GetResults();
    // The result tables are copied at fixed lengths, whatever the size of the design. Entries that
    // the design does not use are compared too, so values left over from another run would show.
    run.efficiency.assign(r.GetEfficiencyFactors(), r.GetEfficiencyFactors() + 4);
    run.bounds.assign(r.GetUpperBounds(), r.GetUpperBounds() + 4);
    run.factorial.assign(r.GetFactorialEfficiencyFactors(), r.GetFactorialEfficiencyFactors() + 50);
    run.concurrences.assign(&r.GetConcurrenceCounts()[0][0], &r.GetConcurrenceCounts()[0][0] + 400);
    run.randomisation.assign(r.GetReplicateRandomisation(), r.GetReplicateRandomisation() + 500);
    // Appends 100 x 500 treatment entries to the 500 replicate entries, 50,500 in all, read as one
    // block from the first element.
    run.randomisation.insert(run.randomisation.end(), &r.GetTreatmentRandomisation()[0][0],
                             &r.GetTreatmentRandomisation()[0][0] + 100 * 500);
    return run;
  }

  orv::TestHooks m_Hooks;
  testfiles::TempDir m_Temp{"orv_library"};
  const std::string m_Dir = m_Temp.path();
  char m_Home[4096];
  orv::GateErrorFile m_Err;
};

TEST_F(LibraryStagesTest, RequestPathAndArgumentsAgreeOnTheCyclicDesign) {
  DesignCall call;
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // call reads it.
  std::ofstream("cyclic.req") << RequestText(call);
  ASSERT_EQ(Orvane_StavRelCall("cyclic.req", "answer.txt"), 800);
  std::string answer;
  ASSERT_TRUE(orv::ReadWholeFile("answer.txt", answer));
  ExportResult direct = CallOrvane(call);
  ASSERT_EQ(direct.status, 800);
  EXPECT_EQ(AnswerValues(answer), Concat({&direct.treatment, &direct.block, &direct.plot}));
  // Index 0 would count empty plots. The 21 plots must hold each of treatments 1 to 7 three times
  // and leave none empty.
  std::vector<int> replication(8, 0);
  for (int t : direct.treatment) ++replication[t];
  EXPECT_EQ(replication, (std::vector<int>{0, 3, 3, 3, 3, 3, 3, 3}));
}

TEST_F(LibraryStagesTest, PartiallyReplicatedRequestFileGivesItsDesignAndLog) {
  // v = 20 over 2 locations of 30 plots, blocks of 3, 2 groups replicated.
  std::ofstream("prep.req") << "1 2\n20 10 3 0 0 2\n0 0 0\n0 0 0\n1\n1\n1\n5\n0 0.1 0.1\n"
                               "p-rep 2 30 3.0 2\n";
  // Ends the search after a fixed number of event pumps rather than by time, so the result does
  // not depend on the machine's speed.
  m_Hooks.events.At(3000, {orv::RunEventKind::Stop});
  ASSERT_EQ(Orvane_StavRelCall("prep.req", "answer.txt"), 800);
  std::string answer, log;
  ASSERT_TRUE(orv::ReadWholeFile("answer.txt", answer));
  ASSERT_TRUE(orv::ReadWholeFile("Design.log", log));
  // Treatment, location, block and plot of 2 x 30 plots; every treatment
  // 3 times.
  const std::vector<int> values = AnswerValues(answer);
  ASSERT_EQ(values.size(), 4u * 60u);
  std::vector<int> replication(21, 0);
  // The treatments are the first of four columns of 60, so the first 60 values are enough for the
  // replication.
  for (int i = 0; i < 60; ++i) ++replication[values[i]];
  // Skips index 0. Twenty treatments three times each fill the 2 x 30 = 60 plots exactly.
  EXPECT_EQ(std::count(replication.begin() + 1, replication.end(), 3), 20);
  EXPECT_NE(log.find("Partially replicated"), std::string::npos);
  std::smatch m;
  // Captures the efficiency factor and, in brackets, its upper bound from the log's Block line.
  ASSERT_TRUE(std::regex_search(log, m, std::regex(R"(Block\s+([0-9.]+)\s+\(([0-9.]+)\))"))) << log;
  // The factor depends on how far the search got, so it is only held between 0.6 and the bound.
  // The bound depends on the sizes alone and is checked to six decimals.
  EXPECT_GT(std::stod(m[1]), 0.6);
  EXPECT_NEAR(std::stod(m[2]), 0.628229, 1e-6);
  EXPECT_LE(std::stod(m[1]), std::stod(m[2]));
  // The listing: per location 3 plots in each of 10 blocks.
  EXPECT_NE(log.find(" loc  1 "), std::string::npos);
  EXPECT_NE(log.find(" loc  2 "), std::string::npos);
  EXPECT_NE(log.find(" block     1    2    3    4    5    6    7    8    9   10"), std::string::npos);
}

// Runs a, b, c and a again, and compares the two runs of a in columns, efficiencies, bounds,
// concurrences and randomisation.
TEST_F(LibraryStagesTest, RunsABAGiveTheSameAEveryTime) {
  DesignCall a;
  DesignCall b;  // another cyclic design, then a factorial row-column request
  b.iTreatments = 13;
  b.iBlocks = 13;
  b.iPlots = 4;
  b.iReplicates = 4;
  b.iSeedAnnealing = 11;
  DesignCall c;
  c.bBlockDesign = 0;
  c.iResolvable = 1;
  c.iTreatments = 12;
  c.iRows = 3;
  c.iColumns = 4;
  c.iReplicates = 2;
  c.bCyclic = 0;
  c.bTwoStage = 1;
  c.iTreatmentFactors = 2;
  c.factorLevels = {3, 4};
  const Run first = RunOnCore(a);
  ASSERT_EQ(first.status, 800);
  // In the best design for 7 treatments in 7 blocks of 3, each pair shares one block. The factor
  // is then 1 x 7 / (3 x 3) = 7/9, about 0.778, so the search must reach the optimum.
  EXPECT_NEAR(first.efficiency[0], 7.0 / 9.0, 1e-9);
  EXPECT_LE(first.efficiency[0], first.bounds[0] + 1e-7);
  ASSERT_EQ(RunOnCore(b).status, 800);
  // Both factorial stages search until stopped (the clock is fake).
  m_Hooks.events.At(m_Hooks.events.Pumps() + 2000, {orv::RunEventKind::Stop});
  // The stops are counted from the pumps already used by the runs before. The one at +2000 is for
  // the first stage, this one for the second.
  m_Hooks.events.At(m_Hooks.events.Pumps() + 4000, {orv::RunEventKind::Stop});
  // The status is not checked: this run matters only for the state it may leave behind.
  RunOnCore(c);
  const Run again = RunOnCore(a);
  ASSERT_EQ(again.status, 800);
  EXPECT_EQ(again.columns.treatment, first.columns.treatment);
  EXPECT_EQ(again.columns.block, first.columns.block);
  // Compares doubles for exact equality on purpose: the same seeds must repeat the same
  // arithmetic, so even a last-digit difference means that state was carried over.
  EXPECT_EQ(again.efficiency, first.efficiency);
  EXPECT_EQ(again.bounds, first.bounds);
  EXPECT_EQ(again.factorial, first.factorial);
  EXPECT_EQ(again.concurrences, first.concurrences);
  EXPECT_EQ(again.randomisation, first.randomisation);
}

}  // namespace
