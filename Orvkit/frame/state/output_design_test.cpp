#include "frame/state/output_design.h"

#include <gtest/gtest.h>

#include "frame/window/run_dialog.h"
#include "frame/state/shared_globals.h"
#include "platform/test_hooks.h"

namespace {

// Every cell of the held tables is zero and writable (the sanitizer build
// catches a cell outside the allocation).
void ExpectZeroFilledTables(const OutputDesignLayout& shape) {
  for (int r = 0; r < shape.replicates; ++r)
    for (int i = 0; i < shape.rows; ++i)
      for (int j = 0; j < shape.columns; ++j) {
        ASSERT_EQ(g_OutputDesign[r][i][j], 0);
        g_OutputDesign[r][i][j] = r + i + j;
      }
  if (!shape.alphaArray) {
    EXPECT_EQ(g_AlphaGeneratingArray, nullptr);
    return;
  }
  for (int i = 0; i < shape.rows; ++i)
    for (int r = 0; r < shape.replicates; ++r) {
      ASSERT_EQ(g_AlphaGeneratingArray[i][r], 0);
      g_AlphaGeneratingArray[i][r] = 1;
    }
}

struct ShapeCase {
  const char* name;
  int resolvable, v, k, b, replicates, locations, unitsPerLocation;
  double unitsPerBlock;
  int wantReps, wantRows, wantCols, wantPlotsPerReplicate, wantUnequal;
  bool wantAlpha;
};

TEST(OutputDesign, StageOneShapes) {
  const ShapeCase cases[] = {
      {"prep 2.5", PREP, 5, 0, 0, 0, 2, 10, 2.5, 2, 3, 4, 5, 1, false},
      {"prep 2.0", PREP, 5, 0, 0, 0, 2, 10, 2.0, 2, 2, 5, 5, 0, false},
      {"resolvable unequal", BLOCK, 10, 4, 3, 2, 0, 0, 0.0, 2, 4, 3, 12, 1, true},
      {"resolvable equal", BLOCK, 12, 4, 3, 3, 0, 0, 0.0, 3, 4, 3, 12, 0, true},
      {"non-resolvable", NONRESOLVABLE, 7, 3, 7, 3, 0, 0, 0.0, 1, 3, 7, 7, 0, true},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    DesignParameters p;
    p.Resolvable = c.resolvable;
    p.NumberTreatments = c.v;
    p.BlockSize = c.k;
    p.BlocksPerReplicate = c.b;
    p.Replicates = c.replicates;
    p.NumberOfLocations = c.locations;
    p.UnitsPerLocation = c.unitsPerLocation;
    p.UnitsperBlock = c.unitsPerBlock;
    const OutputDesignLayout layout = PlanOutputDesign(p);
    EXPECT_EQ(layout.replicates, c.wantReps);
    EXPECT_EQ(layout.rows, c.wantRows);
    EXPECT_EQ(layout.columns, c.wantCols);
    EXPECT_EQ(layout.plotsPerReplicate, c.wantPlotsPerReplicate);
    EXPECT_EQ(layout.unequalBlocks, c.wantUnequal);
    EXPECT_EQ(layout.alphaArray, c.wantAlpha);
    EXPECT_EQ(p.LongColumnGroupSizes[0], p.Replicates);
    EXPECT_EQ(p.FactorLevels[0], c.v);
    EXPECT_EQ(p.NestedGroupSizes[0], c.v);
    ASSERT_TRUE(AllocateOutputDesignTables(layout.replicates, layout.rows, layout.columns, layout.alphaArray));
    ExpectZeroFilledTables(layout);
    ReleaseOutputDesignTables();
    EXPECT_EQ(g_OutputDesign, nullptr);
  }
}

TEST(OutputDesign, NormalisesReplicatesAndReplications) {
  DesignParameters p;
  p.Resolvable = NONRESOLVABLE;
  p.Replicates = 3;
  p.Replications = 3;
  PlanOutputDesign(p);
  EXPECT_EQ(p.Replicates, 1);
  EXPECT_EQ(p.Replications, 3);

  DesignParameters q;
  q.Resolvable = BLOCK;
  q.Replicates = 4;
  q.Replications = 9;
  q.Contiguous_by_rows = 1;
  q.LongColumnGroupSizes[0] = 2;
  q.Factorial = 1;
  q.FactorLevels[0] = 3;
  PlanOutputDesign(q);
  EXPECT_EQ(q.Replications, 4);
  EXPECT_EQ(q.LongColumnGroupSizes[0], 2);
  EXPECT_EQ(q.FactorLevels[0], 3);
}

TEST(OutputDesign, RefusesImpossibleSizes) {
  EXPECT_FALSE(AllocateOutputDesignTables(-1, 3, 3, true));
  EXPECT_FALSE(AllocateOutputDesignTables(100000, 100000, 100000, true));
  EXPECT_EQ(g_OutputDesign, nullptr);
  EXPECT_EQ(g_AlphaGeneratingArray, nullptr);
  EXPECT_TRUE(AllocationFits(1000, 4));
  EXPECT_FALSE(AllocationFits(kMaxTableInts + 1, sizeof(int)));
}

TEST(OutputDesign, FreeReleasesWhatWasAllocatedWhateverItsParameters) {
  orv::TestHooks hooks;
  CRunDialog stage1;
  stage1.m_DesignParameters.Resolvable = BLOCK;
  stage1.m_DesignParameters.NumberTreatments = 10;
  stage1.m_DesignParameters.BlockSize = 4;
  stage1.m_DesignParameters.Replicates = 2;
  ASSERT_TRUE(stage1.AllocateOutputDesign());
  EXPECT_EQ(g_PlotsPerReplicate, 12);
  EXPECT_EQ(g_UnequalBlocks, 1);
  EXPECT_EQ(HeldOutputDesignShape().columns, 3);

  // The window that frees gets other parameters than the one that allocated.
  CRunDialog last;
  last.m_DesignParameters.Resolvable = PREP;
  last.m_DesignParameters.NumberTreatments = 5;
  last.m_DesignParameters.NumberOfLocations = 2;
  last.m_DesignParameters.UnitsPerLocation = 10;
  last.m_DesignParameters.UnitsperBlock = 2.5;
  last.FreeOutputDesign();
  EXPECT_EQ(g_OutputDesign, nullptr);
  EXPECT_EQ(g_AlphaGeneratingArray, nullptr);
  EXPECT_EQ(HeldOutputDesignShape().replicates, 0);
  EXPECT_EQ(g_UnequalBlocks, 1);
  EXPECT_EQ(g_PlotsPerReplicate, 5);
  last.FreeOutputDesign();  // nothing held: harmless
}

// A 2 x 2 x 3 output design and a 2 x 3 x 4 search layout (one row and one
// block more, as a cut design is laid out): stores keep to the held part,
// loads and whole-replicate stores refuse a shape that is not held.
TEST(OutputDesign, CopiesKeepToTheHeldShape) {
  ASSERT_TRUE(AllocateOutputDesignTables(2, 2, 3, false));
  orv::OwnedCube<int> layout(2, 3, 4);
  for (int q = 0; q < 2; ++q)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) layout[q][i][j] = 100 * q + 10 * i + j;
  EXPECT_TRUE(orv::OutputDesignHolds(2, 2, 3));
  EXPECT_FALSE(orv::OutputDesignHolds(2, 3, 3));

  orv::StoreOutputDesign(layout.planes(), 2, 3, 4);
  EXPECT_EQ(g_OutputDesign[1][1][2], 112);
  orv::StoreOutputDesign(layout);  // not held whole: nothing
  orv::StoreOutputReplicate(1, 3, 4, layout[0]);
  orv::StoreOutputReplicate(2, 2, 3, layout[0]);
  EXPECT_EQ(g_OutputDesign[1][0][0], 100);

  orv::StoreOutputReplicate(1, 2, 3, layout[0]);
  EXPECT_EQ(g_OutputDesign[1][1][2], 12);
  orv::OwnedCube<int> back(2, 2, 3);
  EXPECT_FALSE(orv::LoadOutputDesign(layout.planes(), 2, 3, 3));
  EXPECT_EQ(layout[0][2][0], 20);
  ASSERT_TRUE(orv::LoadOutputDesign(back.planes(), 2, 2, 3));
  EXPECT_EQ(back[0][1][2], 12);
  EXPECT_EQ(back[1][1][2], 12);
  ReleaseOutputDesignTables();
  EXPECT_FALSE(orv::OutputDesignHolds(1, 1, 1));
  orv::StoreOutputDesign(layout.planes(), 2, 3, 4);  // nothing held: harmless
}

// Rows of uneven lengths whose columns run on across replicates (the
// partially replicated locations), or all in replicate 0 (a developed cyclic
// design): each cell lands where the mapping puts it, what is not held is
// dropped, and the writer's table takes the held part back.
TEST(OutputDesign, RowsAcrossReplicatesAndTheWritersTable) {
  ASSERT_TRUE(AllocateOutputDesignTables(2, 2, 3, false));
  const std::vector<std::vector<int>> rows = {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11}, {12, 13}};
  orv::StoreOutputRows(rows, 4);  // columns 0-3 to replicate 0, 4-7 to replicate 1
  const int want[2][2][3] = {{{1, 2, 3}, {9, 10, 11}}, {{5, 6, 7}, {0, 0, 0}}};
  for (int q = 0; q < 2; ++q)
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(g_OutputDesign[q][i][j], want[q][i][j]) << q << i << j;

  orv::StoreOutputRows({{20, 21, 22, 23, 24}, {25}});
  EXPECT_EQ(g_OutputDesign[0][0][2], 22);
  EXPECT_EQ(g_OutputDesign[0][1][0], 25);
  EXPECT_EQ(g_OutputDesign[0][1][1], 10);
  EXPECT_EQ(g_OutputDesign[1][0][0], 5);  // replicate 1 untouched

  orv::DesignTable table(3, 1, 4, -1);
  orv::LoadOutputDesign(table);
  EXPECT_EQ(table.cells, (std::vector<int>{20, 21, 22, -1, 5, 6, 7, -1, -1, -1, -1, -1}));
  ReleaseOutputDesignTables();
  orv::StoreOutputRows(rows, 4);  // nothing held: harmless
  orv::LoadOutputDesign(table);
  EXPECT_EQ(table.at(0, 0, 0), 20);
}

}  // namespace
