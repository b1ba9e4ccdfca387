#include "frame/request/request_file.h"
#include "platform/atomic_file_writer.h"
#include "test_support/test_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using orv::StavRelRequest;

const char kCyclic[] =
    "1 0\n"
    "7 7 3 0 0 3\n"
    "0 0 1\n"
    "0 0 0\n"
    "1\n"
    "1\n"
    "1\n"
    "5\n"
    "0 0.1 0.1\n";

TEST(RequestFixedPart, ReadsEveryFieldOfACyclicRequest) {
  StavRelRequest r;
  ASSERT_EQ(orv::ParseFixedPart(kCyclic, r), 0);
  EXPECT_EQ(r.bBlockDesign, 1);
  EXPECT_EQ(r.iResolvable, 0);
  EXPECT_EQ(r.iTreatments, 7);
  EXPECT_EQ(r.iBlocks, 7);
  EXPECT_EQ(r.iPlots, 3);
  EXPECT_EQ(r.iReplicates, 3);
  EXPECT_EQ(r.bCyclic, 1);
  EXPECT_EQ(r.iReplicateGroups, 1);
  EXPECT_TRUE(r.ReplicateGroupSizes.empty());
  EXPECT_EQ(r.iTreatmentFactors, 1);
  EXPECT_EQ(r.iTreatmentGroups, 1);
  EXPECT_EQ(r.iSeedRandomization, 5);
  EXPECT_EQ(r.bShowProgress, 0);
  EXPECT_DOUBLE_EQ(r.fTimeStage1, 0.1);
  EXPECT_DOUBLE_EQ(r.fTimeStage2, 0.1);
}

TEST(RequestFixedPart, LineBreaksAreFreeAndCrLfIsAccepted) {
  StavRelRequest a, b;
  ASSERT_EQ(orv::ParseFixedPart("1 0 7 7 3 0 0 3 0 0 1 0 0 0 1 1 1 5 0 0.1 0.1", a), 0);
  ASSERT_EQ(orv::ParseFixedPart("1 0\r\n7 7 3 0 0 3\r\n0 0 1\r\n0 0 0\r\n1\r\n1\r\n1\r\n5\r\n"
                                "0 0.1 0.1\r\n",
                                b),
            0);
  EXPECT_EQ(a.iTreatments, b.iTreatments);
  EXPECT_EQ(a.iSeedRandomization, b.iSeedRandomization);
  EXPECT_DOUBLE_EQ(a.fTimeStage2, b.fTimeStage2);
}

TEST(RequestFixedPart, NumbersMissingAtTheEndKeepZero) {
  StavRelRequest r;
  ASSERT_EQ(orv::ParseFixedPart("1 0 7 7 3\n", r), 0);
  EXPECT_EQ(r.iPlots, 3);
  EXPECT_EQ(r.iRows, 0);
  EXPECT_EQ(r.bCyclic, 0);
  EXPECT_EQ(r.iSeedRandomization, 0);
  EXPECT_DOUBLE_EQ(r.fTimeStage2, 0.0);
}

// Numbers that end early are named: the line where they end, the last field
// read and every field that keeps 0; a whole request gets no warning.
TEST(RequestFixedPart, ARequestThatEndsEarlyIsNamed) {
  const struct {
    const char* text;
    std::vector<std::string> warnings;
  } cases[] = {
      {"", {"the request file is empty: its 21 fields, bBlockDesign to fTimeStage2, all count as 0"}},
      {" \r\n\n", {"the request file is empty: its 21 fields, bBlockDesign to fTimeStage2, all count as 0"}},
      {"1 0\n7 7 3 0 0 3\n\n",
       {"the request ends on line 2 after iReplicates: the 13 fields after it count as 0 (bTwoStage, "
        "bAlpha, bCyclic, iLatinizedBlocks, iLatinizedRows, iLatinizedColumns, iReplicateGroups, "
        "iTreatmentFactors, iTreatmentGroups, iSeedRandomization, bShowProgress, fTimeStage1, "
        "fTimeStage2)"}},
      {"1 0 7 7 3 0 0 3 0 0 1 0 0 0 1 1 1 5 0 0.1",
       {"the request ends on line 1 after fTimeStage1: the field after it counts as 0 (fTimeStage2)"}},
      // A list's values are part of its count's field.
      {"1 0 7 7 3 0 0 3 0 0 1 0 0 0 2 1 2",
       {"the request ends on line 1 after iReplicateGroups: the 6 fields after it count as 0 "
        "(iTreatmentFactors, iTreatmentGroups, iSeedRandomization, bShowProgress, fTimeStage1, "
        "fTimeStage2)"}},
      {kCyclic, {}},
  };
  for (const auto& c : cases) {
    StavRelRequest r;
    EXPECT_EQ(orv::ParseFixedPart(c.text, r), 0) << c.text;
    EXPECT_EQ(r.warnings, c.warnings) << c.text;
  }
}

// Bytes that cannot be seen are shown as \xNN, and a UTF-8 byte-order mark
// before the first number is named.
TEST(RequestFixedPart, BytesThatCannotBeSeenAreShownAndAByteOrderMarkIsNamed) {
  const struct {
    std::string text;
    const char* failure;
  } cases[] = {
      {std::string("\xef\xbb\xbf") + kCyclic,
       "Terminating: line 1: \"\\xef\\xbb\\xbf1\" is not a whole number (bBlockDesign): the file starts "
       "with a UTF-8 byte-order mark (\\xef\\xbb\\xbf); save it without one."},
      {std::string("1 0\n7 7 3 0 0 3\n\x01\x02\xff\x7f 0 1\n"),
       "Terminating: line 3: \"\\x01\\x02\\xff\\x7f\" is not a whole number (bTwoStage)."},
      {std::string("1 0\n7 7 3 0 0 3\n0\0 0 1\n", 23),
       "Terminating: line 3: \"0\\x00\" is not a whole number (bTwoStage)."},
      // The same bytes later in the file are no mark: only the bytes are shown.
      {"1 0 \xef\xbb\xbf" "7", "Terminating: line 1: \"\\xef\\xbb\\xbf7\" is not a whole number (iTreatments)."},
  };
  for (const auto& c : cases) {
    StavRelRequest r;
    EXPECT_EQ(orv::ParseFixedPart(c.text, r), orv::kStatusNotANumber);
    EXPECT_EQ(r.failureText, c.failure);
  }
}

// A word where a number belongs is refused with its line, the word and the
// field, instead of turning it and every later field into 0.
TEST(RequestFixedPart, WordsThatAreNoNumberOfTheirFieldAreRefused) {
  struct Case {
    const char* text;
    const char* failure;
  };
  const Case cases[] = {
      {"1 0 7.0 7 3 0 0 3 0 0 1 0 0 0 1 1 1 5 0 0.1 0.1",
       "Terminating: line 1: \"7.0\" is not a whole number (iTreatments)."},
      {"1 0 7 1e3 3 0 0 3 0 0 1 0 0 0 1 1 1 5 0 0.1 0.1",
       "Terminating: line 1: \"1e3\" is not a whole number (iBlocks)."},
      // The README's annotated layout copied with its words.
      {"1 0            block design (0: row-column)\n7 7 3 0 0 3\n",
       "Terminating: line 1: \"block\" is not a whole number (iTreatments)."},
      {"1 0\n7 7 3 0 0 3\n0 0 1\n0 0 0\ntwo\n",
       "Terminating: line 5: \"two\" is not a whole number (iReplicateGroups)."},
      {"1 0 7 7 3 0 0 3 0 0 1 0 0 0 1 1 1 0x5 0 0.1 0.1",
       "Terminating: line 1: \"0x5\" is not a whole number (iSeedRandomization)."},
      {"1 0 7 7 3 0 0 3 0 0 1 0 0 0 1 1 1 5 0\r\nfast 0.1\r\n",
       "Terminating: line 2: \"fast\" is not a number (fTimeStage1)."},
      // A keyword line where the last numbers belong.
      {"1 0 7 7 3 0 0 3 0 0 1 0 0 0 1 1 1 5\nseed-annealing 3\n",
       "Terminating: line 2: \"seed-annealing\" is not a whole number (bShowProgress)."},
      {"1 0 7 7 3 0 0 3 0 0 1 0 0 0 1 1 1 5 0 0.1 0.1x",
       "Terminating: line 1: \"0.1x\" is not a number (fTimeStage2)."},
  };
  for (const Case& c : cases) {
    StavRelRequest r;
    EXPECT_EQ(orv::ParseFixedPart(c.text, r), orv::kStatusNotANumber) << c.text;
    EXPECT_EQ(r.failureText, c.failure) << c.text;
  }
}

TEST(RequestFixedPart, ListsAreReadOnlyForCountsAboveOne) {
  StavRelRequest r;
  // Replicate groups 2 (sizes 1 2), factors 2 (levels 2 3), nested 3 (1 2 3).
  ASSERT_EQ(orv::ParseFixedPart("0 1 6 0 0 2 3 3 0 0 0 0 0 0 2 1 2 2 2 3 3 1 2 3 9 1 1.5 2", r),
            0);
  EXPECT_EQ(r.ReplicateGroupSizes, (std::vector<int>{1, 2}));
  EXPECT_EQ(r.FactorLevels, (std::vector<int>{2, 3}));
  EXPECT_EQ(r.TreatmentGroupSizes, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(r.iSeedRandomization, 9);
  EXPECT_EQ(r.bShowProgress, 1);
  EXPECT_DOUBLE_EQ(r.fTimeStage1, 1.5);
  EXPECT_DOUBLE_EQ(r.fTimeStage2, 2.0);
}

TEST(RequestFixedPart, ShortOrOversizedListsFailWithTheirStatus) {
  struct Case {
    const char* tail;  // fields 15.. of a request
    int status;
  };
  const char* head = "0 1 6 0 0 2 3 3 0 0 0 0 0 0 ";
  const Case cases[] = {
      {"3 1 2", 19},           // file ends after two of three sizes
      {"3 1 2 x 1 1 5", 19},   // third size is no number
      {"101", 19},             // more groups than validation allows
      {"1 3 2 3", 17},         // two of three levels
      {"1 5", 17},             // more factors than validation allows
      {"1 1 4 1 2 3", 24},     // three of four group sizes
      {"1 1 101", 24},
  };
  for (const Case& c : cases) {
    StavRelRequest r;
    EXPECT_EQ(orv::ParseFixedPart(std::string(head) + c.tail, r), c.status) << c.tail;
    EXPECT_FALSE(r.failureText.empty());
  }
  StavRelRequest r;
  orv::ParseFixedPart(std::string(head) + "3 1 2", r);
  EXPECT_EQ(r.failureText, "Terminating: Unable to read 3 ReplicateGroupSizes from input file.");
}

// A sizes line of other than six numbers, or a list line that does not hold
// its count's values, is named only in a file laid out one group to a line
// everywhere else; other layouts are read as they are.
TEST(RequestFixedPart, SizesLineIsNamedOnlyInTheGroupedLayout) {
  const char* const kFive = "line 2 holds 5 numbers where the sizes line needs 6";
  const struct {
    const char* text;
    const char* warning;  // the start of the one warning, or null for none
  } cases[] = {
      {"1 0\n7 7 3 0 0\n0 0 1\n0 0 0\n1\n1\n1\n5\n0 0.1 0.1\n", kFive},
      // Blank lines between groups count as lines of the file.
      {"\n1 0\n\n7 7 3 0 0 3 3\n0 0 1\n0 0 0\n1\n1\n1\n5\n", "line 4 holds 7 numbers where"},
      // Lists on their count's line; a keyword line in place of the limits.
      {"1 0\n6 4 3 0 0\n0 0 0\n0 0 0\n1\n2 2 3\n1\n5\nspatial 0 0.5 0.05\n", kFive},
      // A list line short or long: the replicate groups, the factor levels,
      // the nested groups.
      {"1 1\n12 4 3 0 0 3\n0 0 0\n0 0 0\n2 1\n1\n1\n5\n0 0.05 0.05\n",
       "line 5 holds 2 numbers where the replicate-group line needs 3 (the count 2, then 2 group sizes): "
       "every later number is read into the field before its own"},
      {"1 0\n6 4 3 0 0 2\n0 0 0\n0 0 0\n1\n2 2\n1\n5\n0 0.1 0.1\n",
       "line 6 holds 2 numbers where the factor-level line needs 3 (the count 2, then 2 factor levels)"},
      {"1 0\n6 4 3 0 0 2\n0 0 0\n0 0 0\n1\n1 6\n1\n5\n0 0.1 0.1\n",
       "line 6 holds 2 numbers where the factor-level line needs 1 (its count, 1, takes no factor levels): "
       "every later number is read into the field after its own"},
      {"1 1\n6 2 3 0 0 2\n0 0 0\n0 0 0\n1\n1\n2 3\n5\n0 0.1 0.1\n",
       "line 7 holds 2 numbers where the nested-group line needs 3 (the count 2, then 2 group sizes)"},
      // Two lines off: no layout to name.
      {"1 1\n12 4 3 0 0\n0 0 0\n0 0 0\n2 1\n1\n1\n5\n0 0.05 0.05\n", nullptr},
      // Six sizes, or line breaks elsewhere: no warning.
      {kCyclic, nullptr},
      {"1 0 7 7 3 0 0 3 0 0 1 0 0 0 1 1 1 5 0 0.1 0.1\n", nullptr},
      {"1 0\n7 7 3\n0 0 3\n0 0 1\n0 0 0\n1 1 1\n5 0 0.1 0.1\n", nullptr},
      {"1 0\n7 7 3 0 0\n3 0 0\n1 0 0\n0 1 1 1\n5\n0 0.1 0.1\n", nullptr},
      {"1 0\n7 7 3 0 0 3\n0 0 1\n0 0 0\n3\n1 1 1\n1\n1\n5\n0 0.1 0.1\n", nullptr},
  };
  for (const auto& c : cases) {
    StavRelRequest r;
    orv::ParseFixedPart(c.text, r);
    if (!c.warning) {
      EXPECT_TRUE(r.warnings.empty()) << c.text;
      continue;
    }
    // The layout's warning comes first; numbers read one field off may also
    // end early.
    ASSERT_FALSE(r.warnings.empty()) << c.text;
    EXPECT_EQ(r.warnings[0].rfind(c.warning, 0), 0u) << r.warnings[0];
  }
  // The layouts without a warning are today's valid requests.
  for (const char* text : {"1 0\n7 7 3\n0 0 3\n0 0 1\n0 0 0\n1 1 1\n5 0 0.1 0.1\n"}) {
    StavRelRequest r;
    EXPECT_EQ(orv::ParseFixedPart(text, r), 0);
    EXPECT_EQ(r.iReplicates, 3);
    EXPECT_EQ(r.bCyclic, 1);
  }
}

TEST(RequestFixedPart, NumbersTooLargeForTheirFieldFail) {
  struct Case {
    const char* request;
    int status;
    const char* failure;
  };
  const Case cases[] = {
      {"1 0 99999999999 7 3 0 0 3", orv::kStatusNumberOutOfRange,
       "Terminating: line 1: number \"99999999999\" out of range for iTreatments."},
      {"1 0 7 7 3 0 0 3 0 0 1 0 0 0 1 1 1 5\n0 1e999 0.1", orv::kStatusNumberOutOfRange,
       "Terminating: line 2: number \"1e999\" out of range for fTimeStage1."},
      {"1 0 7 7 3 0 0 3 0 0 1 0 0 0 1 1 1 5 0 nan 0.1", orv::kStatusNumberOutOfRange,
       "Terminating: line 1: number \"nan\" out of range for fTimeStage1."},
      // Inside a list the oversized number ends the list: the list's own status.
      {"0 1 6 0 0 2 3 3 0 0 0 0 0 0 2 1 99999999999", 19,
       "Terminating: Unable to read 2 ReplicateGroupSizes from input file."},
  };
  for (const Case& c : cases) {
    StavRelRequest r;
    EXPECT_EQ(orv::ParseFixedPart(c.request, r), c.status) << c.request;
    EXPECT_EQ(r.failureText, c.failure) << c.request;
  }
}

StavRelRequest WithKeywords(const std::string& lines) {
  StavRelRequest r;
  std::string text = std::string(kCyclic) + lines;
  EXPECT_EQ(orv::ParseFixedPart(text, r), 0);
  EXPECT_EQ(orv::ApplyKeywordLines(text, r), 0);
  return r;
}

TEST(RequestKeywords, AnnealingSeedDefaultsToRandomisationSeed) {
  EXPECT_EQ(WithKeywords("").iSeedAnnealing, 5);
  EXPECT_EQ(WithKeywords("seed-annealing 17\n").iSeedAnnealing, 17);
  EXPECT_EQ(WithKeywords("seed-annealing 17\nseed-annealing 18\n").iSeedAnnealing, 18);
  // A blank before the keyword: not a keyword line.
  EXPECT_EQ(WithKeywords(" seed-annealing 17\n").iSeedAnnealing, 5);
  EXPECT_EQ(WithKeywords("seed-annealing 17\r\n").iSeedAnnealing, 17);
}

TEST(RequestKeywords, LogPathTakesTheFirstWordAndRefusesLongWords) {
  StavRelRequest r = WithKeywords("design-logpath my log.txt\n");
  EXPECT_TRUE(r.hasLogPath);
  EXPECT_EQ(r.designLogPath, "my");
  EXPECT_EQ(WithKeywords("design-logpath out.log\r\n").designLogPath, "out.log");
  EXPECT_FALSE(WithKeywords("design-logpath\n").hasLogPath);

  std::string fits(199, 'a');
  EXPECT_EQ(WithKeywords("design-logpath " + fits + "\n").designLogPath, fits);
  StavRelRequest longer;
  std::string text = std::string(kCyclic) + "design-logpath " + std::string(200, 'a') + "\n";
  orv::ParseFixedPart(text, longer);
  EXPECT_EQ(orv::ApplyKeywordLines(text, longer), orv::kStatusLogPathTooLong);
}

TEST(RequestKeywords, NumbersTooLargeForTheirFieldFail) {
  for (const char* line : {"seed-annealing 99999999999\n", "p-rep 2 15 1e999 2\n",
                           "weights 1 2 3 4 inf\n", "activateinteractivemode 3000000000\n"}) {
    StavRelRequest r;
    std::string text = std::string(kCyclic) + line;
    ASSERT_EQ(orv::ParseFixedPart(text, r), 0);
    EXPECT_EQ(orv::ApplyKeywordLines(text, r), orv::kStatusNumberOutOfRange) << line;
    // The keyword line is named: the tenth, after the nine of the request.
    EXPECT_EQ(r.failureText.rfind("Terminating: line 10: number \"", 0), 0u) << r.failureText;
  }
}

TEST(RequestKeywords, WordsThatAreNoNumberOfTheirFieldAreRefused) {
  struct Case {
    const char* lines;  // after the nine lines of the cyclic request
    const char* failure;
  };
  const Case cases[] = {
      {"p-rep 2 15 2.5 two\n",
       "Terminating: line 10: \"two\" is not a whole number (p-rep "
       "iBlocksizeReplicatedTreatments)."},
      {"\nweights 1 2 x\n", "Terminating: line 11: \"x\" is not a number (weight 3)."},
      {"seed-annealing 1.5\n",
       "Terminating: line 10: \"1.5\" is not a whole number (seed-annealing)."},
      {"activateinteractivemode yes\n",
       "Terminating: line 10: \"yes\" is not a whole number (activateinteractivemode)."},
  };
  for (const Case& c : cases) {
    StavRelRequest r;
    const std::string text = std::string(kCyclic) + c.lines;
    ASSERT_EQ(orv::ParseFixedPart(text, r), 0);
    EXPECT_EQ(orv::ApplyKeywordLines(text, r), orv::kStatusNotANumber) << c.lines;
    EXPECT_EQ(r.failureText, c.failure) << c.lines;
  }
  // A keyword with nothing behind it is no error and sets nothing.
  EXPECT_FALSE(WithKeywords("activateservicemode\n").hasServiceMode);
  EXPECT_EQ(WithKeywords("seed-annealing \n").iSeedAnnealing, 5);
}

TEST(RequestKeywords, WeightsFirstCompleteLineWins) {
  StavRelRequest partial = WithKeywords("weights 1 2 3 4\n");
  EXPECT_FALSE(partial.weightsGiven);
  EXPECT_DOUBLE_EQ(partial.weights[3], 4.0);

  StavRelRequest later = WithKeywords("weights 1 2 3 4\nweights 5 6 7 8 9\nweights 1 1 1 1 1\n");
  EXPECT_TRUE(later.weightsGiven);
  EXPECT_DOUBLE_EQ(later.weights[0], 5.0);
  EXPECT_DOUBLE_EQ(later.weights[4], 9.0);
}

TEST(RequestKeywords, PrepServiceAndInteractiveLines) {
  StavRelRequest r = WithKeywords(
      "p-rep 2 15 2.5 2\nactivateservicemode 1\nactivateinteractivemode 1\n");
  EXPECT_EQ(r.iNumberOfLocations, 2);
  EXPECT_EQ(r.iUnitsPerLocation, 15);
  EXPECT_DOUBLE_EQ(r.fUnitsPerBlock, 2.5);
  EXPECT_EQ(r.iBlocksizeReplicatedTreatments, 2);
  EXPECT_TRUE(r.hasServiceMode);
  EXPECT_TRUE(r.serviceMode);
  EXPECT_TRUE(r.hasInteractiveMode);
  EXPECT_EQ(r.interactiveMode, 1);

  StavRelRequest partial = WithKeywords("p-rep 3 20\nactivateservicemode 2\n");
  EXPECT_EQ(partial.iNumberOfLocations, 3);
  EXPECT_EQ(partial.iUnitsPerLocation, 20);
  EXPECT_DOUBLE_EQ(partial.fUnitsPerBlock, 0.0);
  EXPECT_FALSE(partial.serviceMode);
  EXPECT_FALSE(partial.hasInteractiveMode);
}

// This project's spatial line: model, decay factor and minutes; missing
// numbers count as 0, and without the line no spatial stage is asked for.
TEST(RequestKeywords, SpatialLine) {
  StavRelRequest r = WithKeywords("spatial 3 0.5 0.25\n");
  EXPECT_EQ(r.bSpatial, 1);
  EXPECT_EQ(r.iSpatialType, 3);
  EXPECT_DOUBLE_EQ(r.fSpatialDecayFactor, 0.5);
  EXPECT_DOUBLE_EQ(r.fTimeSpatial, 0.25);

  StavRelRequest shortLine = WithKeywords("spatial 1\n");
  EXPECT_EQ(shortLine.bSpatial, 1);
  EXPECT_EQ(shortLine.iSpatialType, 1);
  EXPECT_DOUBLE_EQ(shortLine.fSpatialDecayFactor, 0.0);
  EXPECT_DOUBLE_EQ(shortLine.fTimeSpatial, 0.0);

  EXPECT_EQ(WithKeywords("seed-annealing 5\n").bSpatial, 0);
  // Only at the start of a line.
  EXPECT_EQ(WithKeywords(" spatial 1 0.5 1\n").bSpatial, 0);

  StavRelRequest bad;
  ASSERT_EQ(orv::ParseFixedPart(kCyclic, bad), 0);
  EXPECT_EQ(orv::ApplyKeywordLines(std::string(kCyclic) + "spatial linear\n", bad),
            orv::kStatusNotANumber);
}

TEST(RequestKeywords, LongLinesAreNotSplitIntoKeywordLines) {
  // The tail of a long line must never be read as a line of its own.
  std::string line = "x" + std::string(5000, ' ') + "activateinteractivemode 1\n";
  EXPECT_FALSE(WithKeywords(line).hasInteractiveMode);
}

// Every line that starts with a word but holds no keyword is skipped with
// one warning naming its line and word; keyword and number lines give none.
TEST(RequestKeywords, UnknownKeywordsAreNamed) {
  const struct {
    const char* lines;
    std::vector<std::string> warnings;
  } cases[] = {
      {"spatail 0 0.5 0.05\n", {"line 10: unknown keyword 'spatail' ignored"}},
      {"seed-anealing 9\n", {"line 10: unknown keyword 'seed-anealing' ignored"}},
      {"\tspatial 1 0.5 1\r\n", {"line 10: keyword 'spatial' ignored: a keyword must start its line"}},
      {"weights 1 1 1 1 1\nweights 2 2 2 2 2\nspatial 1\ndesign-logpath\n\n  \n7 7\n-1\n", {}},
      {"x 1\nseed-annealing 5\ny\n", {"line 10: unknown keyword 'x' ignored", "line 12: unknown keyword 'y' ignored"}},
      // A keyword is a whole word, followed by a blank or the line's end.
      {"design-logpathfoo.log\nseed-annealing7\nweightsX 1 1 1 1 1\n weightsX\nspatial\t1 0.5 1\n",
       {"line 10: unknown keyword 'design-logpathfoo.log' ignored",
        "line 11: unknown keyword 'seed-annealing7' ignored",
        "line 12: unknown keyword 'weightsX' ignored", "line 13: unknown keyword 'weightsX' ignored"}},
  };
  for (const auto& c : cases) {
    StavRelRequest r = WithKeywords(c.lines);
    EXPECT_EQ(r.warnings, c.warnings) << c.lines;
  }
  StavRelRequest nul;
  ASSERT_EQ(orv::ParseFixedPart(kCyclic, nul), 0);
  ASSERT_EQ(orv::ApplyKeywordLines(std::string(kCyclic) + std::string("se\0ed 3\n", 8), nul), 0);
  EXPECT_EQ(nul.warnings, std::vector<std::string>{"line 10: unknown keyword 'se\\x00ed' ignored"});
  // A misspelt keyword leaves the values it would have set.
  StavRelRequest misspelt = WithKeywords("seed-anealing 9\nspatail 1 0.5 1\n");
  EXPECT_EQ(misspelt.iSeedAnnealing, misspelt.iSeedRandomization);
  EXPECT_EQ(misspelt.bSpatial, 0);
  StavRelRequest joined =
      WithKeywords("design-logpathfoo.log\nseed-annealing7\nweightsX 1 1 1 1 1\nspatial1\n");
  EXPECT_FALSE(joined.hasLogPath);
  EXPECT_EQ(joined.iSeedAnnealing, joined.iSeedRandomization);
  EXPECT_FALSE(joined.weightsGiven);
  EXPECT_EQ(joined.bSpatial, 0);
}

TEST(AnswerLayout, IntListBreaksAfterEverySixthValue) {
  const int values[] = {1, 0, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(orv::WriteIntList(values, 8, "     * ", 0),
            "     1      *      3      4      5      6 \n     7      8 \n");
  EXPECT_EQ(orv::WriteIntList(values, 6, nullptr, 0),
            "     1      0      3      4      5      6 \n\n");
  EXPECT_EQ(orv::WriteIntList(values, 0, nullptr, 0), "\n");
}

TEST(AnswerLayout, FailureLine) { EXPECT_EQ(orv::FormatFailureAnswer(19), "19 0 0 0\n"); }

TEST(AnswerLayout, OneValuePerLineMode) {
  StavRelRequest r;
  r.bBlockDesign = 1;
  int t[] = {1, 2, 3, 4, 5, 0, 7};
  orv::AnswerColumns c;
  c.numberOfTreatmentValues = 7;
  c.treatment = t;
  std::string answer = orv::FormatSuccessAnswer(r, c, 0);
  EXPECT_EQ(answer,
            "0\t1\t0\t0\n\n"
            "        1\n        2\n        3\n        4\n        5\n     *\n\n        7\n"
            "\n\n");
}

TEST(AnswerLayout, BlockDesignOfTwelvePlots) {
  StavRelRequest r;
  r.bBlockDesign = 1;
  r.iResolvable = 1;
  r.iTreatmentFactors = 1;
  std::vector<int> treatment{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6};
  std::vector<int> replicate{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
  std::vector<int> block{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3};
  std::vector<int> plot{1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2};
  orv::AnswerColumns c;
  c.numberOfPlots = 12;
  c.numberOfTreatmentValues = 12;
  c.treatment = treatment.data();
  c.replicate = replicate.data();
  c.block = block.data();
  c.plot = plot.data();
  std::vector<std::string> titles;
  orv::AnswerTrace trace;
  trace.title = [&titles](const std::string& t) { titles.push_back(t); };
  std::string answer = orv::FormatSuccessAnswer(r, c, 1, &trace);
  const std::string six = "     1      2      3      4      5      6 \n";
  const std::string blocks = "     1      2      3      1      2      3 \n";
  const std::string plots1 = "     1      1      1      2      2      2 \n";
  EXPECT_EQ(answer, "0\t1\t1\t1\n\n" + six + six + "\n" +           // treatments
                        "\n" + "     1      1      1      1      1      1 \n" +
                        "     2      2      2      2      2      2 \n\n" +  // replicates
                        blocks + blocks + "\n" + plots1 + plots1 + "\n");
  EXPECT_EQ(titles, (std::vector<std::string>{"Treatment Factors", "Replicate Factors",
                                              "Block Factors", "Plot Factors"}));
}

class AnswerFileTest : public ::testing::Test {
 protected:
  testfiles::TempDir m_Temp{"orv_answer"};
  const std::string m_Dir = m_Temp.path();
};

TEST_F(AnswerFileTest, CommitReplacesTheFileWholeAndDiscardLeavesItUntouched) {
  std::string path = m_Dir + "/answer.txt";
  {
    orv::AtomicFileWriter w;
    ASSERT_TRUE(w.Open(path));
    ASSERT_TRUE(w.Commit("first\n"));
  }
  std::string text;
  ASSERT_TRUE(orv::ReadWholeFile(path, text));
  EXPECT_EQ(text, "first\n");
  {
    orv::AtomicFileWriter w;
    ASSERT_TRUE(w.Open(path));
    // Dropped without a commit, as on a crash: the old answer stays.
  }
  ASSERT_TRUE(orv::ReadWholeFile(path, text));
  EXPECT_EQ(text, "first\n");
  std::string cmd = "test $(ls -A '" + m_Dir + "' | wc -l) -eq 1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << "temporary file left behind";
}

TEST_F(AnswerFileTest, UncreatableAndUnreadablePaths) {
  orv::AtomicFileWriter w;
  EXPECT_FALSE(w.Open(m_Dir + "/missing/answer.txt"));
  // A folder where the answer should go is refused at once, leaving nothing.
  ASSERT_EQ(mkdir((m_Dir + "/folder").c_str(), 0755), 0);
  EXPECT_FALSE(w.Open(m_Dir + "/folder"));
  std::string count = "test $(ls -A '" + m_Dir + "' | wc -l) -eq 1";
  EXPECT_EQ(std::system(count.c_str()), 0) << "temporary file left behind";
  std::string text;
  EXPECT_FALSE(orv::ReadWholeFile(m_Dir + "/missing.req", text));
  EXPECT_FALSE(orv::ReadWholeFile(m_Dir + "/folder", text));
}

}  // namespace
