// The texts a user reads when a request file goes wrong: each names the line
// or the field and the cause. A row per message: the request, its status, and
// the text the echo (--log-option 1) or the standard-error lines must hold.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "frame/api/exports.h"
#include "frame/api/keyed_buffers.h"
#include "platform/test_hooks.h"
#include "test_support/test_files.h"

namespace {

// The fixed part of a request, one group to a line (the README's layout).
std::string Request(const std::string& flags, const std::string& sizes, const std::string& stages,
                    const std::string& latinized, const std::string& replicateGroups,
                    const std::string& factors, const std::string& nested = "1") {
  return flags + "\n" + sizes + "\n" + stages + "\n" + latinized + "\n" + replicateGroups + "\n" +
         factors + "\n" + nested + "\n5\n0 0.1 0.1\n";
}

// The cyclic example: 7 treatments in 7 blocks of 3, 3 replicates.
const std::string kCyclic = Request("1 0", "7 7 3 0 0 3", "0 0 1", "0 0 0", "1", "1");

class RequestTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(m_Home, sizeof m_Home), nullptr);
    ASSERT_EQ(chdir(m_Dir.c_str()), 0);  // the design log goes to the working directory
    Orvane_logOption(eLogConsole);
  }
  void TearDown() override {
    Orvane_logOption(eLogOff);
    FreeKeyedBuffers(nullptr);
    ASSERT_EQ(chdir(m_Home), 0);
  }

  orv::TestHooks m_Hooks;
  testfiles::TempDir m_Temp{"orv_request_texts"};
  const std::string m_Dir = m_Temp.path();
  char m_Home[4096];
};

TEST_F(RequestTexts, EveryMessageNamesItsLineOrFieldAndCause) {
  struct Case {
    const char* name;
    std::string request;
    int status;
    const char* text;  // in the echo or on standard error
  };
  const Case cases[] = {
      // A sizes line short or long by one: the later numbers land one field
      // off, and whatever refusal follows, the warning names line 2.
      {"five sizes, then a nested list misread", Request("1 0", "7 7 3 0 0", "0 0 1", "0 0 0", "1", "1"), 24,
       "line 2 holds 5 numbers where the sizes line needs 6 (treatments, blocks, plots per block, rows, "
       "columns, replicates; 0 for a size the design does not use): every later number is read into "
       "the field before its own"},
      {"four sizes, then five factors misread", Request("1 0", "7 7 3 0", "0 0 1", "0 0 0", "1", "1"), 17,
       "line 2 holds 4 numbers where the sizes line needs 6"},
      {"seven sizes, then a two-stage flag of 3", Request("1 0", "7 7 3 0 0 3 3", "0 0 1", "0 0 0", "1", "1"), 9,
       "line 2 holds 7 numbers where the sizes line needs 6 (treatments, blocks, plots per block, rows, "
       "columns, replicates; 0 for a size the design does not use): every later number is read into "
       "the field after its own"},
      // A list line short by one: the warning names it before the refusal
      // that the later lines, read one field off, cause.
      {"a replicate-group line short of a size",
       Request("1 1", "12 4 3 0 0 3", "0 0 0", "0 0 0", "2 1", "1"), 24,
       "line 5 holds 2 numbers where the replicate-group line needs 3 (the count 2, then 2 group sizes): "
       "every later number is read into the field before its own\n"},
      {"a factor-level line short of a level", Request("1 0", "6 4 3 0 0 2", "0 0 0", "0 0 0", "1", "2 2"), 24,
       "line 6 holds 2 numbers where the factor-level line needs 3 (the count 2, then 2 factor levels): "
       "every later number is read into the field before its own\n"},
      {"a nested-group line short of a size", Request("1 1", "6 2 3 0 0 2", "0 0 0", "0 0 0", "1", "1", "2 3"),
       408, "line 7 holds 2 numbers where the nested-group line needs 3 (the count 2, then 2 group sizes)"},
      // A request that ends early is read with 0 for what is missing, and
      // says so; an empty one says it is empty.
      {"an empty request", "", 6,
       "Warning : the request file is empty: its 21 fields, bBlockDesign to fTimeStage2, all count as 0\n"},
      {"a request of two lines", "1 0\n7 7 3 0 0 3\n", 800,
       "Warning : the request ends on line 2 after iReplicates: the 13 fields after it count as 0 (bTwoStage, "
       "bAlpha, bCyclic, iLatinizedBlocks, iLatinizedRows, iLatinizedColumns, iReplicateGroups, "
       "iTreatmentFactors, iTreatmentGroups, iSeedRandomization, bShowProgress, fTimeStage1, fTimeStage2)\n"},
      // Bytes that cannot be seen: a byte-order mark is named, other bytes
      // are shown as \xNN.
      {"a UTF-8 byte-order mark", "\xef\xbb\xbf" + kCyclic, 408,
       "Terminating: line 1: \"\\xef\\xbb\\xbf1\" is not a whole number (bBlockDesign): the file starts with "
       "a UTF-8 byte-order mark (\\xef\\xbb\\xbf); save it without one."},
      {"a binary file", std::string("\x7f" "ELF\x02\x01\x01\0\0", 9), 408,
       "Terminating: line 1: \"\\x7fELF\\x02\\x01\\x01\\x00\\x00\" is not a whole number (bBlockDesign)."},
      {"a number too large", Request("1 0", "99999999999 7 3 0 0 3", "0 0 1", "0 0 0", "1", "1"), 406,
       "Terminating: line 2: number \"99999999999\" out of range for iTreatments."},
      // Factors: the limit and the rule, said the right way round.
      {"five factors", Request("1 0", "6 4 3 0 0 2", "0 0 0", "0 0 0", "1", "5 2 3 1 1 1"), 17,
       "iTreatmentFactors=5 out of range, must be <= 4 (FactorLevels)"},
      {"levels whose product is not the treatments", Request("1 0", "6 4 3 0 0 2", "0 0 0", "0 0 0", "1", "2 2 2"), 17,
       "piFactorLevels product=4 must match iTreatments=6"},
      {"a level of 0", Request("1 0", "6 4 3 0 0 2", "0 0 0", "0 0 0", "1", "2 6 0"), 17,
       "piFactorLevels[1]=0 out of range, every factor needs at least 2 levels"},
      // Replicate groups and locations.
      {"101 replicate groups", Request("1 1", "6 2 3 0 0 2", "0 0 0", "0 0 0", "101", "1"), 19,
       "iReplicateGroups=101 out of range, must be <= 100 (ReplicateGroupSizes)"},
      {"101 nested groups", Request("1 1", "6 2 3 0 0 2", "0 0 0", "0 0 0", "1", "1", "101"), 24,
       "iTreatmentGroups=101 out of range, must be <= 100 (NestedGroupSizes)"},
      {"one location", Request("1 2", "20 0 0 0 0 0", "0 0 0", "0 0 0", "1", "1") + "p-rep 1 30 3.0 2\n", 26,
       "Number of locations must be 2 or more but has value 1"},
      {"units per location not below twice the treatments",
       Request("1 2", "10 0 0 0 0 0", "0 0 0", "0 0 0", "1", "1") + "p-rep 2 20 2.5 2\n", 28,
       "For a partially replicated design Treatments(10) < UnitsPerLocation(20) < 2*Treatments(10) \n"},
      {"latinized blocks as wide as the replicate", Request("1 1", "6 2 3 0 0 2", "0 0 0", "2 0 0", "1", "1"), 12,
       "iLatinizedBlocks=2 out of range, must be >= 0 and <= 1"},
      {"replicate groups without latinized blocks",
       Request("0 1", "6 0 0 2 3 2", "0 0 0", "0 0 0", "2 1 1", "1"), 327,
       "give iLatinizedBlocks, iLatinizedColumns or iLatinizedRows, or one replicate group"},
      {"spatial type 5", Request("1 1", "6 2 3 0 0 2", "0 0 0", "0 0 0", "1", "1") + "spatial 5 0.5 0.05\n", 32,
       "Spatial Type selection of (5) is not recognized - must be 0,1,2 or 3 \n"},
      // A search stage's refusal reaches the echo and standard error as the
      // parameter check's does: two replicates latinized in two halves can
      // never be connected.
      {"latinized halves of two replicates", Request("1 1", "8 4 2 0 0 2", "0 0 0", "2 0 0", "1", "1"), 30,
       "Fatal error : Invalid design parameters: No connected design has these latinized groups"},
      {"latinized halves, echoed", Request("1 1", "8 4 2 0 0 2", "0 0 0", "2 0 0", "1", "1"), 30,
       "\t\tNo connected design has these latinized groups\n"},
      // Work tables beyond the cap: the size and the cap. 4000 treatments in
      // 100 replicates of 2 rows by 2000 columns meet in 4950 pairs of
      // replicates over 2002 x 2002 lines.
      {"row-column tables beyond the cap", Request("0 1", "4000 0 0 2 2000 100", "0 0 0", "0 0 0", "1", "1"), 850,
       "Not enough memory to run this design (work tables of 75816 MB, at most 1536 MB)"},
      // 10 effects of 4 factors over 4000 treatments: ten 4000 x 4000 projectors.
      {"factorial projectors beyond the cap", Request("1 0", "4000 800 10 0 0 2", "0 0 0", "0 0 0", "1", "4 10 10 8 5"), 850,
       "Not enough memory to run this design (a work table of 1221 MB, at most 1024 MB)"},
      // The log is tried before the search: the text names the folder and
      // the system's reason, and ends its own line.
      {"a log in a missing folder", kCyclic + "design-logpath no/such/folder/x.log\n", 410,
       "Design log no/such/folder/x.log cannot be created in the folder no/such/folder: No such file "
       "or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orv::GateErrorFile err;
    std::ofstream("request.req") << c.request;
    testing::internal::CaptureStdout();
    const int status = Orvane_StavRelCall("request.req", "answer.txt");
    const std::string out = testing::internal::GetCapturedStdout() + err.Text();
    EXPECT_EQ(status, c.status);
    EXPECT_NE(out.find(c.text), std::string::npos) << out;
  }
}

}  // namespace
