/*
 * Checks the label table and the factor columns by setting the shape on a DesignInfo, writing
 * known labels and comparing the columns built from them. Label does the steps BuildFactorColumns
 * depends on: it allocates the table, fills it, sets the matching plot count and marks the design
 * as found. The shape must therefore be set before Label is called, and tests of the refusals undo
 * one of those steps afterwards. Keyed buffers are shared across objects, so the fixture frees
 * them around every test.
 */
#include "frame/api/results.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frame/api/design_info.h"
#include "frame/api/keyed_buffers.h"
#include "frame/state/shared_globals.h"

namespace {

// Works on the Results object inside a DesignInfo, so layout, status and columns belong to one
// design.
class ResultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Buffers left by earlier code would upset the tests that compare KeyedBufferCount.
    FreeKeyedBuffers(nullptr);
    info_ = std::make_unique<QEL::DesignInfo>();
  }
  void TearDown() override { FreeKeyedBuffers(nullptr); }

  QEL::DesignInfo& Info() { return *info_; }
  QEL::Results& Res() { return info_->m_Results; }

  // Allocates the label table and fills every label with label(r, j, k, b).
  template <typename LabelFn>
  void Label(LabelFn label) {
    QEL::PlotLabelTable table = Res().AllocatePlotLabels(info_.get());
    // A fatal assertion here leaves Label but not the calling test, which goes on to its own
    // checks.
    ASSERT_NE(table, nullptr);
    const PlotLayout l = PlotLayoutOf(Info());
    for (int r = 0; r < l.randomisations; ++r)
      for (int j = 0; j < l.replicates; ++j)
        for (int k = 0; k < l.rows; ++k)
          for (int b = 0; b < l.columns; ++b) {
            const std::string text = label(r, j, k, b);
            const size_t size = size_t(std::max(Info().NumberOfFactors, 1)) * 4 + 2;
            // Strictly less than, so that the NUL fits and snprintf does not shorten the text.
            ASSERT_LT(text.size(), size);
            std::snprintf(table[r][j][k][b], size, "%s", text.c_str());
          }
    // BuildFactorColumns refuses a plot count that differs from this product.
    Info().SetPlotCount(l.randomisations * l.replicates * l.rows * l.columns);
    Res().SetDesignFound(true);
  }

  // A null column becomes an empty vector, so a missing column shows as a failed comparison
  // instead of a null read.
  std::vector<int> Column(const int* c, int n) { return c ? std::vector<int>(c, c + n) : std::vector<int>(); }

  std::unique_ptr<QEL::DesignInfo> info_;
};

// `plots` becomes the rows of the table and `blocks` its columns. The number of randomisations
// keeps its default, which the expected counts take to be 1.
void BlockDesign(QEL::DesignInfo& d, int resolvable, int reps, int blocks, int plots) {
  d.SetDesignType(0);
  d.Resolvable = resolvable;
  d.Replicates = reps;
  d.BlocksPerReplicate = blocks;
  d.BlockSize = plots;
}

TEST_F(ResultsTest, WorkedBlockDesignColumns) {
  BlockDesign(Info(), BLOCK, 2, 3, 2);
  Info().NumberTreatments = 6;
  // Within a replicate 3 * k + b runs from 0 to 5, so each of the 6 treatments occurs once; j
  // shifts the sequence by one in the second replicate.
  Label([](int, int j, int k, int b) { return std::to_string(1 + (j + 3 * k + b) % 6); });
  EXPECT_EQ(Res().BuildFactorColumns(), 800);
  const int N = 12;
  EXPECT_EQ(Res().GetNumberOfPlots(), N);
  EXPECT_EQ(Column(Res().GetReplicateFactor(), N), (std::vector<int>{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(Column(Res().GetPlotFactor(), N), (std::vector<int>{1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2}));
  EXPECT_EQ(Column(Res().GetBlockFactor(), N), (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(Res().GetRowFactor(), nullptr);
  EXPECT_EQ(Res().GetColumnFactor(), nullptr);
  EXPECT_EQ(Res().GetNumberOfTreatmentValues(), N);
  // Each replicate holds every treatment once.
  for (int j = 0; j < 2; ++j) {
    // Seven counters, because entry 0 catches labels that were read as 0.
    std::vector<int> seen(7, 0);
    for (int p = 6 * j; p < 6 * j + 6; ++p) ++seen[Res().GetTreatmentFactor()[p]];
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 1, 1, 1, 1, 1}));
  }
}

TEST_F(ResultsTest, RowColumnDesignEnumeratesTheGridInOrder) {
  Info().SetDesignType(1);
  Info().Resolvable = NONRESOLVABLE;
  Info().Replicates = 1;
  Info().BlockSize = 3;
  Info().BlocksPerReplicate = 4;
  Info().NumberOfRandomisations = 2;
  // Including r makes the two randomisations differ, so a treatment read from the wrong one is
  // noticed. The second starts at plot 12 with treatment 2.
  Label([](int r, int, int k, int b) { return std::to_string(1 + (r + k + b) % 4); });
  EXPECT_EQ(Res().BuildFactorColumns(), 800);
  const int N = 24;
  EXPECT_EQ(Res().GetReplicateFactor(), nullptr);
  EXPECT_EQ(Res().GetBlockFactor(), nullptr);
  const int* row = Res().GetRowFactor();
  const int* col = Res().GetColumnFactor();
  ASSERT_NE(row, nullptr);
  ASSERT_NE(col, nullptr);
  int p = 0;
  for (int r = 0; r < 2; ++r)
    for (int k = 1; k <= 3; ++k)
      for (int b = 1; b <= 4; ++b, ++p) {
        EXPECT_EQ(row[p], k);
        EXPECT_EQ(col[p], b);
        EXPECT_EQ(Res().GetTreatmentFactor()[p], 1 + (r + k - 1 + b - 1) % 4);
      }
  EXPECT_EQ(p, N);
}

TEST_F(ResultsTest, FactorialLabelsGiveOneBlockPerFactor) {
  BlockDesign(Info(), NONRESOLVABLE, 1, 2, 2);
  Info().NumberOfFactors = 2;
  // The third label has empty levels, read as 0, and more separators than factors. Its 9
  // characters and the NUL exactly fill the 10 allowed for two factors.
  const char* labels[] = {"(2,1)", "(1,2)", "(,,,,,,,)", "(12,3)"};
  Label([&](int, int, int k, int b) { return std::string(labels[2 * k + b]); });
  EXPECT_EQ(Res().BuildFactorColumns(), 800);
  const int N = 4;
  EXPECT_EQ(Res().GetNumberOfTreatmentValues(), 2 * N);
  // The first four values are the first levels of the labels in plot order, the last four their
  // second levels.
  EXPECT_EQ(Column(Res().GetTreatmentFactor(), 2 * N), (std::vector<int>{2, 1, 0, 12, 1, 2, 0, 3}));
}

TEST_F(ResultsTest, NestedGroupsPrecedeTheTreatments) {
  BlockDesign(Info(), NONRESOLVABLE, 1, 5, 1);
  Info().NumberOfNestedGroups = 2;
  Info().NestedGroupSizes[0] = 3;
  Info().NestedGroupSizes[1] = 2;
  const char* labels[] = {"1", "2", "3", "4", "5"};
  Label([&](int, int, int, int b) { return std::string(labels[b]); });
  EXPECT_EQ(Res().BuildFactorColumns(), 800);
  // Sizes 3 and 2 put treatments 1 to 3 in group 1, and 4 and 5 in group 2. The five group numbers
  // come first, then the five treatments.
  EXPECT_EQ(Column(Res().GetTreatmentFactor(), 10), (std::vector<int>{1, 1, 1, 2, 2, 1, 2, 3, 4, 5}));
}

TEST_F(ResultsTest, NestedGroupWalkStaysInsideTheTable) {
  BlockDesign(Info(), NONRESOLVABLE, 1, 3, 1);
  Info().NumberOfNestedGroups = 150;  // more than the table holds
  for (int& s : Info().NestedGroupSizes) s = 1;
  // With every size 1, treatment 100 needs the whole table and 101 exceeds its total, so both end
  // in group 100; 0 belongs to no group.
  const char* labels[] = {"0", "100", "101"};
  Label([&](int, int, int, int b) { return std::string(labels[b]); });
  EXPECT_EQ(Res().BuildFactorColumns(), 800);
  EXPECT_EQ(Column(Res().GetTreatmentFactor(), 3), (std::vector<int>{0, 100, 100}));
}

TEST_F(ResultsTest, MismatchedPlotCountIsError29) {
  BlockDesign(Info(), BLOCK, 2, 3, 2);
  Label([](int, int, int, int) { return std::string("1"); });
  // Has to follow Label, which sets the correct count of 12.
  Info().SetPlotCount(13);
  EXPECT_EQ(Res().BuildFactorColumns(), 29);
  // The mismatch is found before any column is allocated, so the pointers are still null.
  EXPECT_EQ(Res().GetTreatmentFactor(), nullptr);
  EXPECT_EQ(Res().GetReplicateFactor(), nullptr);
  EXPECT_EQ(Info().GetStatus(), 29);
  char text[200];
  Res().GetErrorText(text, sizeof text);
  EXPECT_NE(std::string(text).find("Unexpected number of plots - expected(13) actual(12)"), std::string::npos);
}

TEST_F(ResultsTest, NothingWithoutADesign) {
  BlockDesign(Info(), BLOCK, 2, 3, 2);
  Label([](int, int, int, int) { return std::string("1"); });
  // Label has marked the design as found, so the mark is taken back here. The build then stops
  // before it sets the number of plots or allocates anything.
  Res().SetDesignFound(false);
  const size_t buffers = KeyedBufferCount();
  EXPECT_EQ(Res().BuildFactorColumns(), 800);
  EXPECT_EQ(KeyedBufferCount(), buffers);
  EXPECT_EQ(Res().GetNumberOfPlots(), 0);
}

TEST_F(ResultsTest, PartiallyReplicatedRowColumnTableFollowsTheBlockShape) {
  // v = 12, two locations of 18 plots in blocks of 3: 3 rows by 6 blocks per location,
  // whatever rows and columns the request gave.
  Info().SetDesignType(1);
  Info().Resolvable = PREP;
  Info().NumberTreatments = 12;
  Info().NumberOfLocations = 2;
  Info().Replicates = 2;
  Info().UnitsPerLocation = 18;
  Info().UnitsperBlock = 3.0;
  // These two would give only 2 * 2 * 2 = 8 plots, so using them in place of the units per block
  // cannot go unnoticed.
  Info().BlockSize = 2;
  Info().BlocksPerReplicate = 2;
  Label([](int, int j, int k, int b) { return std::to_string(1 + (j * 18 + k * 6 + b) % 12); });
  EXPECT_EQ(Info().GetPlotCount(), 36);
  EXPECT_EQ(Res().BuildFactorColumns(), 800);
  // Entry 35 is the last of the 36 plots, so it must show the highest replicate, row and column.
  EXPECT_EQ(Res().GetReplicateFactor()[35], 2);
  EXPECT_EQ(Res().GetRowFactor()[35], 3);
  EXPECT_EQ(Res().GetColumnFactor()[35], 6);
}

TEST_F(ResultsTest, LabelTableShapeAndRelease) {
  BlockDesign(Info(), BLOCK, 3, 4, 2);
  Info().NumberOfFactors = 3;
  Info().NumberOfRandomisations = 2;
  // Set to true so that the check below proves the allocation clears it.
  g_LogToDebugger = true;
  QEL::PlotLabelTable table = Res().AllocatePlotLabels(info_.get());
  ASSERT_NE(table, nullptr);
  EXPECT_FALSE(g_LogToDebugger);
  EXPECT_EQ(Res().GetPlotLabels(), table);
  EXPECT_EQ(Res().GetDesignInfoLink(), info_.get());
  for (int r = 0; r < 2; ++r)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 2; ++k)
        for (int b = 0; b < 4; ++b) {
          EXPECT_EQ(table[r][j][k][b][0], '\0');
          // Together with the NUL this fills all 14 characters of the label, so the full promised
          // size is written.
          std::memset(table[r][j][k][b], 'x', 13);  // 3 * 4 + 2 characters
          table[r][j][k][b][13] = '\0';
        }
  // 1 + 2 + 6 + 12 pointer levels and 48 labels.
  EXPECT_EQ(KeyedBufferCount(), 69u);
  Res().AllocatePlotLabels(info_.get());  // the old table goes with every keyed buffer
  // The count would be 138 if the second call had kept the first table.
  EXPECT_EQ(KeyedBufferCount(), 69u);
}

TEST_F(ResultsTest, ResetAndCopyIn) {
  std::vector<double> ones(50, 1.0);
  Res().SetFactorialUpperBounds(ones.data());
  // The getters return pointers into the record, so writing through them changes what ResetResults
  // must clear.
  Res().GetUpperBounds()[3] = 2.0;
  Res().GetConcurrenceCounts()[1][199] = 4;
  Res().GetTreatmentRandomisation()[99][499] = 5;
  EXPECT_EQ(Res().GetFactorialUpperBounds()[49], 1.0);
  Res().ResetResults();
  EXPECT_EQ(Res().GetFactorialUpperBounds()[49], 0.0);
  EXPECT_EQ(Res().GetUpperBounds()[3], 0.0);
  EXPECT_EQ(Res().GetConcurrenceCounts()[1][199], 0);
  EXPECT_EQ(Res().GetTreatmentRandomisation()[99][499], 0);
  Res().SetEfficiencyFactors(ones.data());
  EXPECT_EQ(Res().GetEfficiencyFactors()[3], 1.0);
  // A null source zeroes the field rather than leaving the ones copied before.
  Res().SetEfficiencyFactors(nullptr);
  EXPECT_EQ(Res().GetEfficiencyFactors()[3], 0.0);
}

}  // namespace
