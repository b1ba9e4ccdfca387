/*
 * Runs whole design calls through the design object while scripted driver doubles stand in for the
 * search and record what reached it. The tests check three things against each other: the returned
 * status, the outputs and messages the caller sees, and the recorded searches. An empty record
 * shows that a request was refused before the search began. The last test sends the same request
 * through both entry points and compares the outcomes.
 */
#include "frame/api/design_object.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame/driver/driver_test_doubles.h"
#include "frame/api/keyed_buffers.h"
#include "frame/state/message_gate.h"
#include "frame/state/shared_globals.h"
#include "platform/test_hooks.h"

namespace {

using orv::testing::DesignCall;
using orv::testing::DesignOutputs;
using orv::testing::Request;
using orv::testing::RunDesign;

// Each test gets a fresh fixture and with it fresh doubles, but the pop-up gate and the keyed
// buffers are reached through free functions and outlive it, so TearDown puts them back.
class DesignObjectTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // A run sets the gate to its own interactive mode; without this the next test would start with
    // the gate the last run left.
    SetPopupsEnabled(true);
    FreeKeyedBuffers(nullptr);
  }
  // Asks for the size first, then copies. The buffer has one zeroed byte more than requested, so
  // the result is a valid string even when there are no messages.
  std::string Messages(QEL::ICommon& o) {
    const unsigned n = o.GetMessages(nullptr, 0);
    std::vector<char> text(n + 1, '\0');
    o.GetMessages(text.data(), n);
    return text.data();
  }

  orv::TestHooks m_Hooks;
  orv::testing::DriverDoubles m_Doubles;
  orv::GateErrorFile m_Err;
};

TEST_F(DesignObjectTest, BlockFlagOutOfRangeStopsBeforeValidation) {
  QEL::Orvane object;
  DesignCall call;
  call.bBlockDesign = 2;
  call.iTreatments = 1;  // validation would refuse this too
  DesignOutputs out;
  EXPECT_EQ(RunDesign(object, call, out), 1);
  // RunDesign's outputs start with marker values, -1 for the count and address 1 for the columns.
  // Finding them unchanged proves that nothing was written, not even a null.
  EXPECT_EQ(out.plots, -1);
  EXPECT_EQ(out.block, reinterpret_cast<int*>(1));
  EXPECT_TRUE(m_Doubles.script.calls.empty());
  EXPECT_NE(Messages(object).find("BlockDesign = 2, this can be either 0 or 1"), std::string::npos);
  // 25 is what a new object holds. The call asked for 1, so a 1 here would mean the parameters
  // were set despite the refusal.
  EXPECT_EQ(object.Info().GetNumberTreatments(), 25);  // nothing was set
}

TEST_F(DesignObjectTest, NegativeTimeLimitsGiveTwoMinutesEach) {
  struct Case {
    double t1, t2, want1, want2;
  };
  // Either limit being negative replaces both, so 5.0 and 1.5 are lost in the first two cases.
  // Zero does not count as negative and passes through.
  const Case cases[] = {{-1.0, 5.0, 2.0, 2.0}, {1.5, -0.1, 2.0, 2.0}, {0.0, 0.0, 0.0, 0.0},
                        {0.3, 0.4, 0.3, 0.4}};
  for (const Case& c : cases) {
    QEL::Orvane object;
    DesignCall call;
    call.fTimeStage1 = c.t1;
    call.fTimeStage2 = c.t2;
    call.fTimeSpatial = -1.0;
    DesignOutputs out;
    RunDesign(object, call, out);
    QEL::IUserEnv& u = *object.Info().GetUserEnv();
    EXPECT_EQ(u.GetTimeStage1(), c.want1) << c.t1 << " " << c.t2;
    EXPECT_EQ(u.GetTimeStage2(), c.want2) << c.t1 << " " << c.t2;
    EXPECT_EQ(u.GetTimeSpatial(), -1.0);  // never replaced
  }
}

TEST_F(DesignObjectTest, TimeOverrideAboveAThousandthReplacesBothStageLimits) {
  // The comparison is strict: 0.001 itself is ignored and the call's own 0.1 stays, while 0.0011
  // replaces both limits.
  for (double override : {0.001, 0.0011}) {
    QEL::Orvane object;
    object.SetTimeOverride(override);
    DesignOutputs out;
    DesignCall call;
    ASSERT_EQ(RunDesign(object, call, out), 800);
    QEL::IUserEnv& u = *object.Info().GetUserEnv();
    const double want = override > 0.001 ? override : 0.1;
    EXPECT_EQ(u.GetTimeStage1(), want);
    EXPECT_EQ(u.GetTimeStage2(), want);
    // The run options could be right and the search still get another limit, so the value that
    // reached the driver is checked too.
    EXPECT_EQ(m_Doubles.script.calls.back().limit, want);
  }
}

TEST_F(DesignObjectTest, ServiceModeHidesAShownRun) {
  struct Case {
    int show;
    int wantShow, wantInteractive;
  };
  // A shown run loses progress display and interactive mode together; a run that is not shown
  // keeps the interactive mode set below.
  for (const Case& c : {Case{1, 0, 0}, Case{0, 0, 1}}) {
    QEL::Orvane object;
    object.EnableServiceMode();
    // The request has no field for this mode, so the value set here is still in place when the run
    // starts.
    object.Info().GetUserEnv()->SetInteractiveMode(1);
    DesignCall call;
    call.bShowProgress = c.show;
    DesignOutputs out;
    ASSERT_EQ(RunDesign(object, call, out), 800);
    QEL::IUserEnv& u = *object.Info().GetUserEnv();
    EXPECT_EQ(u.GetShowProgress(), c.wantShow);
    EXPECT_EQ(u.GetInteractiveMode(), c.wantInteractive);
    EXPECT_EQ(m_Doubles.script.calls.back().options.bInteractiveMode, c.wantInteractive);
    // The pop-up gate follows the interactive mode of the run.
    EXPECT_EQ(PopupsEnabled(), c.wantInteractive == 1);
  }
}

TEST_F(DesignObjectTest, RefusedParameterGivesItsValidationNumber) {
  QEL::Orvane object;
  DesignCall call;
  call.iTreatments = 7;
  // Gives 14 plots where the layout has 21.
  call.iReplicates = 2;  // 7 x 2 plots do not fill 7 blocks of 3
  DesignOutputs out;
  EXPECT_EQ(RunDesign(object, call, out), 303);
  EXPECT_EQ(out.plots, -1);
  EXPECT_TRUE(m_Doubles.script.calls.empty());
  EXPECT_NE(Messages(object).find("Error Number : 303"), std::string::npos);
}

TEST_F(DesignObjectTest, NoDesignIsStatus30WithTheWholeTextInTheChain) {
  // Makes the scripted search end without a design. The setting stays for both runs of this test.
  m_Doubles.script.finds["COrvAnnRunDialog"] = false;
  QEL::Orvane object;
  DesignCall call;
  DesignOutputs out;
  // Run without reading the text: validation and driver only.
  object.Info().SetAllParameters(1, 0, 7, 7, 3, 0, 0, 3, 0, 0, 1, 0, 0, 0.0, 0, 0, 0, 1, nullptr,
                                 1, nullptr, 1, nullptr, 5, 5, 0, 0, 0.0, 0);
  // Called directly because RunFromRequest would read the error chain and reset the status before
  // the test could look at it.
  EXPECT_FALSE(object.ValidateAndRun());
  EXPECT_EQ(object.GetStatus(), 30);
  const unsigned needed = object.GetErrorText(nullptr, 0);
  // Filled with x, so the string below ends in the right place only if the copy wrote its own
  // terminating zero.
  std::vector<char> text(needed, 'x');
  const unsigned copied = object.GetErrorText(text.data(), needed);
  EXPECT_EQ(copied, std::string(text.data()).size());
  // The needed size counts the terminating zero, the copied count does not.
  EXPECT_LT(copied, needed);
  EXPECT_NE(std::string(text.data()).find("No design generated...Check design parameters"),
            std::string::npos);
  // Reading the text cleared the status, and with no text left the size query gives 0 instead of
  // 1.
  EXPECT_EQ(object.GetStatus(), 800);
  EXPECT_EQ(object.GetErrorText(nullptr, 0), 0u);

  // Through RunFromParameters the text ends in the message stream.
  QEL::Orvane again;
  EXPECT_EQ(RunDesign(again, call, out), 30);
  EXPECT_NE(Messages(again).find("No design generated...Check design parameters"),
            std::string::npos);
}

TEST_F(DesignObjectTest, LayoutNotMatchingThePlotCountIsStatus29) {
  QEL::Orvane object;
  // The plot count changes behind the search's back: the columns cannot be laid out.
  m_Doubles.script.duringRun = [&object] { object.Info().SetPlotCount(22); };
  DesignCall call;
  DesignOutputs out;
  EXPECT_EQ(RunDesign(object, call, out), 29);
  EXPECT_EQ(out.plots, -1);
  EXPECT_NE(Messages(object).find("Unexpected number of plots - expected(22) actual(21)"),
            std::string::npos);
}

TEST_F(DesignObjectTest, ErrorTextWithAPercentSignSurvives) {
  // The text passes through several printf-style calls on its way to the messages. If one of them
  // used it as the format, %d and %s would be expanded with arguments that do not exist.
  m_Doubles.writer.failureText = "Cannot find file 100%d%s.log";
  QEL::Orvane object;
  DesignCall call;
  DesignOutputs out;
  EXPECT_EQ(RunDesign(object, call, out), 30);
  EXPECT_NE(Messages(object).find("Cannot find file 100%d%s.log"), std::string::npos);
}

TEST_F(DesignObjectTest, BlockDesignHandsOutItsColumnsOnly) {
  QEL::Orvane object;
  DesignCall call;
  DesignOutputs out;
  ASSERT_EQ(RunDesign(object, call, out), 800);
  EXPECT_EQ(out.plots, 21);
  EXPECT_EQ(out.treatmentValues, 21);
  // An absent column is handed out as null, which differs from the marker address that a refused
  // call leaves.
  EXPECT_EQ(out.replicate, nullptr);  // not resolvable
  EXPECT_EQ(out.row, nullptr);
  EXPECT_EQ(out.column, nullptr);
  ASSERT_NE(out.block, nullptr);
  ASSERT_NE(out.plot, nullptr);
  for (int p = 0; p < 21; ++p) {
    // The columns run through all blocks before the next plot: entries 0 to 6 are plot 1 of blocks
    // 1 to 7, and entry 8 is block 2, plot 2. Treatments are checked only for their range, since
    // their order is up to the search.
    EXPECT_EQ(out.block[p], p % 7 + 1);
    EXPECT_EQ(out.plot[p], p / 7 + 1);
    EXPECT_GE(out.treatment[p], 1);
    EXPECT_LE(out.treatment[p], 7);
  }
  // The exact match also shows that the results' stream holds the driver's closing message and
  // nothing else.
  EXPECT_EQ(Messages(*object.Info().GetResults()->GetCommon()), "Valid design\r\n");
  EXPECT_TRUE(object.Info().GetResults()->IsDesignFound());
  EXPECT_DOUBLE_EQ(object.Info().GetResults()->GetEfficiencyFactors()[0], 0.5);
}

TEST_F(DesignObjectTest, NullOutputArgumentsAreSkipped) {
  QEL::Orvane object;
  // The null size lists are accepted here because their counts are 1.
  EXPECT_EQ(object.RunFromParameters(1, 0, 7, 7, 3, 0, 0, 3, 0, 0, 1, 0, 0, 0.0, 0, 0, 0, 1,
                                     nullptr, 1, nullptr, 1, nullptr, 5, 5, 0, 0, 0.0, 0, 0, 0.1,
                                     0.1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, 0),
            800);
}

// The named request and the argument list reach the search alike, and a
// null list stays apart from a given one: null lists with counts above 1
// are refused, empty ones (count 1) leave the structure out, given ones set it.
TEST_F(DesignObjectTest, RequestAndArgumentsAgreeOnNullAndEmptyLists) {
  struct Case {
    const char* name;
    int factors;
    const int* levels;
    int groups;
    const int* groupSizes;
    // The status -1 marks any refusal and is not compared as a number; the other two are the flags
    // expected in the searched parameters.
    int status, factorial, nested;
  };
  static const int kLevels[] = {2, 3};
  static const int kGroups[] = {2, 4};
  // A list that is given but has no useful entry: the pointer is not null, yet with a count of 1
  // the structure is left out.
  static const int kEmpty[] = {0};
  const Case cases[] = {
      {"null lists", 2, nullptr, 2, nullptr, -1, 0, 0},
      {"empty lists", 1, kEmpty, 1, kEmpty, 800, 0, 0},
      {"given factor levels", 2, kLevels, 1, nullptr, 800, 1, 0},
      {"given group sizes", 1, nullptr, 2, kGroups, 800, 0, 1},
  };
  struct Outcome {
    int status;
    std::vector<DesignParameters> searched;
    std::vector<int> treatments;
    std::string messages;
  };
  // The run is an argument of this lambda, so it has finished before the messages are read. The
  // recorded searches are cleared afterwards, so that the second run is not compared with the
  // first one's entries.
  auto outcome = [this](QEL::Orvane& object, int status) {
    Outcome o{status, {}, {}, Messages(object)};
    for (const auto& call : m_Doubles.script.calls) o.searched.push_back(call.parameters);
    m_Doubles.script.calls.clear();
    if (status == 800)
      o.treatments = DesignOutputs::Copy(object.Info().GetResults()->GetTreatmentFactor(),
                                         object.Info().GetResults()->GetNumberOfTreatmentValues());
    return o;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesignCall call;
    // Six treatments suit both structures, as 2 x 3 factor levels and as groups of 2 + 4, and in
    // three replicates they fill 6 blocks of 3.
    call.iTreatments = 6;
    call.iBlocks = 6;
    call.bCyclic = 0;
    call.iTreatmentFactors = c.factors;
    call.iTreatmentGroups = c.groups;

    QEL::Orvane byArguments;
    const Outcome want = outcome(byArguments, byArguments.RunFromParameters(
        call.bBlockDesign, call.iResolvable, call.iTreatments, call.iBlocks, call.iPlots,
        call.iRows, call.iColumns, call.iReplicates, call.bTwoStage, call.bAlpha, call.bCyclic,
        call.bSpatial, call.iSpatialType, call.fSpatialDecayFactor, call.iLatinizedBlocks,
        call.iLatinizedRows, call.iLatinizedColumns, call.iReplicateGroups, nullptr,
        call.iTreatmentFactors, c.levels, call.iTreatmentGroups, c.groupSizes,
        call.iSeedAnnealing, call.iSeedRandomization, call.iNumberOfLocations,
        call.iUnitsPerLocation, call.fUnitsPerBlock, call.iBlocksizeReplicatedTreatments,
        call.bShowProgress, call.fTimeStage1, call.fTimeStage2, call.fTimeSpatial, 0.0, 0.0, 0.0,
        0.0, 0.0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
    QEL::Orvane byRequest;
    const Outcome got = outcome(
        byRequest, byRequest.RunFromRequest(Request(call, nullptr, c.levels, c.groupSizes)));

    if (c.status == 800) EXPECT_EQ(want.status, 800);
    else EXPECT_NE(want.status, 800);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.messages, want.messages);
    EXPECT_EQ(got.treatments, want.treatments);
    // An assertion that stops the test, because the checks below index into both lists. For
    // refused cases it is the last comparison.
    ASSERT_EQ(got.searched.size(), want.searched.size());
    if (c.status != 800) continue;
    ASSERT_EQ(want.searched.size(), 1u);
    EXPECT_EQ(want.searched[0].Factorial, c.factorial);
    EXPECT_EQ(got.searched[0].Factorial, c.factorial);
    EXPECT_EQ(want.searched[0].Nested, c.nested);
    EXPECT_EQ(got.searched[0].Nested, c.nested);
    EXPECT_EQ(got.searched[0].NumberOfFactors, want.searched[0].NumberOfFactors);
    // Only the entries within the count are compared, because the count says how many are in use.
    for (int f = 0; f < want.searched[0].NumberOfFactors; ++f)
      EXPECT_EQ(got.searched[0].FactorLevels[f], want.searched[0].FactorLevels[f]);
    EXPECT_EQ(got.searched[0].NumberOfNestedGroups, want.searched[0].NumberOfNestedGroups);
    for (int g = 0; g < want.searched[0].NumberOfNestedGroups; ++g)
      EXPECT_EQ(got.searched[0].NestedGroupSizes[g], want.searched[0].NestedGroupSizes[g]);
  }
}

}  // namespace
