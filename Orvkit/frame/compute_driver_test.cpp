/*
 * Checks stage selection and long row group derivation with plain values; no stage is run.
 * Selection is compared as text, so one string covers the classes, their order, stage numbers and
 * time limits. The group tests go from hand-worked tables to general properties and then to sizes
 * beyond the table.
 */
#include "frame/compute_driver.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using orv::StageKey;
using orv::StageStep;

// "CLASS(stage,limit) CLASS(stage,limit) ..." with limits T1, T2, TS.
std::string Describe(const std::vector<StageStep>& steps) {
  std::ostringstream out;
  for (const StageStep& s : steps) {
    const char* limit = s.limit == orv::StageTimeLimit::kStage1   ? "T1"
                        : s.limit == orv::StageTimeLimit::kStage2 ? "T2"
                                                                  : "TS";
    // The stream position is 0 before the first stage, so a space goes only between stages and an
    // empty list gives an empty string.
    out << (out.tellp() > 0 ? " " : "") << orv::StageClassName(s.kind) << "(" << s.stage << ","
        << limit << ")";
  }
  return out.str();
}

// The first seven fields are filled by position, so their order must match the rows below. An
// empty expected string means that no stage is chosen.
struct Row {
  int d, r, s, twoStage, factorial, spatial;
  bool unequal;
  const char* expected;
};

TEST(StageTable, EveryRow) {
  const Row rows[] = {
      // One stage, not factorial.
      {0, 1, 2, 0, 0, 0, false, "CRESALPHABLOCKRunDialog(1,T1)"},
      {0, 1, 2, 0, 0, 1, false,
       "CRESALPHABLOCKRunDialog(1,T1) CRESALPHASPATIALBLOCKRunDialog(2,TS)"},
      {0, 1, 2, 0, 0, 1, true, ""},
      {0, 1, 3, 0, 0, 0, false, "CRESBLOCKdlg(1,T1)"},
      {0, 1, 3, 0, 0, 1, false, "CRESBLOCKdlg(1,T1) CRESSPATIALBLOCKRunDialog(2,TS)"},
      {0, 1, 3, 0, 0, 0, true, "CRESUNEQUALBLOCKRunDialog(1,T1)"},
      {0, 1, 3, 0, 0, 1, true, "CRESUNEQUALBLOCKRunDialog(1,T1)"},
      {0, 0, 3, 0, 0, 0, false, "CNONRESBLOCKRunDialog(1,T1)"},
      {0, 0, 1, 0, 0, 0, false, "COrvAnnRunDialog(1,T1)"},
      {1, 1, 3, 0, 0, 0, false, "CRESCONTROWCOLRunDialog(1,T1)"},
      {1, 1, 3, 0, 0, 1, false,
       "CRESCONTROWCOLRunDialog(1,T1) CRESSPATIALROWCOLRunDialog(2,TS)"},
      {1, 0, 3, 0, 0, 0, false, "CNONRESTR2ROWCOLRunDialog(1,T1)"},
      {0, 2, 3, 0, 0, 0, false, "CPREPRunDialog(1,T1)"},
      {1, 2, 1, 0, 0, 1, true, "CPREPRunDialog(1,T1)"},
      {0, 2, 3, 1, 0, 0, false, ""},  // never with TwoStage
      {0, 2, 3, 0, 1, 0, false, ""},  // never with Factorial
      {1, 0, 1, 0, 0, 0, false, ""},  // a case the tables do not hold
      // One stage, factorial: U gives no stage.
      {0, 1, 3, 0, 1, 0, false, "CRESFACTBLOCKRunDialog(1,T1)"},
      {0, 1, 3, 0, 1, 0, true, ""},
      {0, 1, 2, 0, 1, 0, false, "CRESALPHAFACTBLOCKRunDialog(1,T1)"},
      {0, 0, 3, 0, 1, 0, false, "CNONRESFACTBLOCKRunDialog(1,T1)"},
      {1, 1, 3, 0, 1, 0, false, "CRESFACTROWCOLRunDialog(1,T1)"},
      {1, 1, 3, 0, 1, 0, true, ""},
      {1, 0, 3, 0, 1, 0, false, "CNONRESFACTROWCOLRunDialog(1,T1)"},
      // Two stages: row-column designs only, U not consulted.
      {1, 1, 3, 1, 0, 0, false, "CRESBLOCKdlg(1,T1) CRESCONTROWCOLRunDialog(2,T2)"},
      {1, 1, 3, 1, 0, 1, false,
       "CRESBLOCKdlg(1,T1) CRESCONTROWCOLRunDialog(2,T2) CRESSPATIALROWCOLRunDialog(3,TS)"},
      {1, 1, 2, 1, 0, 1, false,
       "CRESALPHABLOCKRunDialog(1,T1) CRESCONTROWCOLRunDialog(2,T2) "
       "CRESSPATIALROWCOLRunDialog(3,TS)"},
      {1, 0, 3, 1, 0, 0, false, "CNONRESBLOCKRunDialog(1,T1) CNONRESTR2ROWCOLRunDialog(2,T2)"},
      {1, 0, 3, 1, 0, 1, false, "CNONRESBLOCKRunDialog(1,T1) CNONRESTR2ROWCOLRunDialog(2,T2)"},
      {1, 0, 1, 1, 0, 0, false, "COrvAnnRunDialog(1,T1) CNONRESTR2ROWCOLRunDialog(2,T2)"},
      {1, 1, 3, 1, 1, 0, true, "CRESFACTBLOCKRunDialog(1,T1) CRESFACTROWCOLRunDialog(2,T2)"},
      {1, 1, 2, 1, 1, 0, false,
       "CRESALPHAFACTBLOCKRunDialog(1,T1) CRESFACTROWCOLRunDialog(2,T2)"},
      {1, 0, 3, 1, 1, 0, false,
       "CNONRESFACTBLOCKRunDialog(1,T1) CNONRESFACTROWCOLRunDialog(2,T2)"},
      {0, 1, 3, 1, 0, 0, false, ""},  // a block design in two stages
      {0, 0, 1, 1, 0, 0, false, ""},
  };
  for (const Row& row : rows) {
    StageKey key;
    key.designType = row.d;
    key.resolvable = row.r;
    key.solutionMethod = row.s;
    key.twoStage = row.twoStage;
    key.factorial = row.factorial;
    key.spatial = row.spatial;
    key.unequal = row.unequal;
    // EXPECT lets the loop go on after a mismatch, and the streamed key tells which row failed.
    EXPECT_EQ(Describe(orv::SelectStages(key)), row.expected)
        << "D" << row.d << " R" << row.r << " S" << row.s << " two" << row.twoStage << " fact"
        << row.factorial << " spatial" << row.spatial << " U" << row.unequal;
  }
}

// For sizes 2, 3 and 1, three groups have a first replicate, two have a second and one has a
// third, giving 3, 2, 1 and a count of 3.
TEST(LongRowGroups, WorkedExamples) {
  std::array<int, orv::kLongRowTableSize> table;
  // Starting from 7 shows which entries the function writes: with several groups the tail must
  // become 0, with one group it must stay 7.
  table.fill(7);
  int count = -1;
  const int sizes[] = {2, 3, 1};
  orv::DeriveLongRowGroups(3, sizes, 6, count, table);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(table[0], 3);
  EXPECT_EQ(table[1], 2);
  EXPECT_EQ(table[2], 1);
  for (size_t i = 3; i < table.size(); ++i) ASSERT_EQ(table[i], 0);

  const int two[] = {3, 2};
  // The table still holds 3, 2, 1 from the call before, so the result 2, 2, 1 also shows that old
  // counts are cleared and not added to.
  orv::DeriveLongRowGroups(2, two, 5, count, table);
  EXPECT_EQ(count, 3);
  EXPECT_EQ((std::vector<int>(table.begin(), table.begin() + 3)), (std::vector<int>{2, 2, 1}));

  // One group: every replicate its own row group; later entries keep theirs.
  table.fill(7);
  // With one group the sizes are ignored and the count comes from the 4 replicates. The fifth
  // entry compared below must still be 7.
  orv::DeriveLongRowGroups(1, sizes, 4, count, table);
  EXPECT_EQ(count, 4);
  EXPECT_EQ((std::vector<int>(table.begin(), table.begin() + 5)),
            (std::vector<int>{1, 1, 1, 1, 7}));
}

// Checks the properties that hold for any sizes within the table. For 1, 5, 2, 2 the entries are
// 4, 3, 1, 1, 1 and then zeros: they never rise, their sum is 10 like that of the sizes, and the
// count is 5.
TEST(LongRowGroups, EntriesCountGroupsLongerThanTheirIndex) {
  const std::vector<std::vector<int>> cases = {{4, 4}, {1, 5, 2, 2}, {3, 1, 1, 1, 1}, {6, 0}};
  for (const auto& sizes : cases) {
    // Left unset on purpose of the check: the function has to clear the table itself when there
    // are several groups.
    std::array<int, orv::kLongRowTableSize> table;
    int count = 0;
    // Replicates is passed as 0 because it plays no part with more than one group; the count must
    // come from the sizes alone.
    orv::DeriveLongRowGroups(static_cast<int>(sizes.size()), sizes.data(), 0, count, table);
    int sum = 0, total = 0, largest = 0;
    for (int c : sizes) {
      total += c;
      largest = std::max(largest, c);
    }
    EXPECT_EQ(count, largest);
    for (size_t i = 0; i < table.size(); ++i) {
      int longer = 0;
      // Recounts the groups directly from the definition, independently of the incrementing loop
      // under test. The comparison adds 1 for each group longer than i.
      for (int c : sizes) longer += c > static_cast<int>(i);
      ASSERT_EQ(table[i], longer);
      if (i > 0) {
        ASSERT_LE(table[i], table[i - 1]);
      }
      sum += table[i];
    }
    // A group of c replicates adds 1 to each of the first c entries, so both totals agree as long
    // as no size is cut.
    EXPECT_EQ(sum, total);
  }
}

// Covers the cut in both branches: the group of 150 is cut to 100 in the first call, and the 150
// replicates are cut to 100 in the second, where the sizes aren't read.
TEST(LongRowGroups, NeverWritesPastTheTable) {
  std::array<int, orv::kLongRowTableSize> table;
  int count = 0;
  const int huge[] = {150, 3};
  orv::DeriveLongRowGroups(2, huge, 153, count, table);
  EXPECT_EQ(count, 100);
  orv::DeriveLongRowGroups(1, huge, 150, count, table);
  EXPECT_EQ(count, 100);
}

}  // namespace
