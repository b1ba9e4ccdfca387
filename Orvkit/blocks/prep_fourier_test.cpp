#include "blocks/prep_fourier.h"

#include <gtest/gtest.h>

#include "frame/numeric/block_design_test_support.h"
#include "blocks/prep_design.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

// An n x m generating array whose column j holds x present rows, (j x + t)
// mod n for t < x: laid round the rows, every row gets m x / n cells (or one
// fewer when n does not divide m x). Shifts drawn with Rand() % b.
IntRows CyclicPresenceArray(int n, int m, int x, int b, uint32_t seed) {
  Srand(seed);
  IntRows array(n, std::vector<int>(m, -1));
  for (int j = 0; j < m; ++j)
    for (int t = 0; t < x; ++t) array[(j * x + t) % n][j] = Rand() % b;
  return array;
}

// The represented design developed directly: block (j, t) holds treatment
// i b + (shift + t) mod b of every row i present in column j.
designtest::Table DevelopRepresented(const IntRows& array, int b) {
  const int n = static_cast<int>(array.size()), m = static_cast<int>(array[0].size());
  designtest::Table blocks;
  for (int j = 0; j < m; ++j) {
    for (int t = 0; t < b; ++t) {
      int position = 0;
      for (int i = 0; i < n; ++i) {
        if (array[i][j] < 0) continue;
        if (static_cast<int>(blocks.size()) <= position)
          blocks.emplace_back(static_cast<size_t>(m) * b, -1);
        blocks[position++][j * b + t] = i * b + (array[i][j] + t) % b;
      }
    }
  }
  return blocks;
}

// The reciprocal sums and efficiency of a fresh full evaluation.
struct Full {
  double S0 = 0.0, S = 0.0, E = 0.0;
};
Full Evaluate(const FourierDesignSizes& sizes, const IntRows& array, FourierTables* tables) {
  Full full;
  full.E = EvaluateStartDesign(sizes, array, tables, &full.S0, &full.S);
  return full;
}

FourierDesignSizes Sizes(int n, int m, int b, int y, int x, bool inexact) {
  FourierDesignSizes s;
  s.rows = n;
  s.columns = m;
  s.shifts = b;
  s.replication = y;
  s.blockSize = x;
  s.inexact = inexact;
  return s;
}

struct Case {
  int n, m, b, y, x;
  bool inexact;
  const char* why;
};
const Case kCases[] = {
    {4, 4, 5, 3, 3, false, "v=20 L=2 UL=30 u=3: exact primal, b odd"},
    {4, 8, 4, 6, 3, false, "exact, more columns than rows, b even"},
    {3, 6, 6, 4, 2, false, "exact primal, b even with f = b/2"},
    {8, 8, 7, 3, 3, false, "exact, eight rows"},
    {8, 10, 7, 5, 4, false, "exact, rows 0-3 and 4-7 never meet: disconnected"},
    {6, 3, 3, 3, 5, true, "v=9 L=3 UL=15 u=2.5: inexact dual"},
    {4, 5, 4, 4, 3, true, "inexact, rows of 4 and 3 cells, b even"},
    {6, 7, 5, 5, 4, true, "inexact, rows of 5 and 4 cells"},
};

TEST(CountCyclicDifferences, CountsEachPairOfPresentCells) {
  const IntRows array = {{0, 2, -1}, {1, 0, 3}, {3, -1, 1}};
  std::vector<int> counts;
  CountCyclicDifferences(3, 3, 4, array, &counts);
  ASSERT_EQ(counts.size(), 3u * 4u);
  std::vector<int> expected(12, 0);
  expected[PairDifferenceIndex(0, 1, 1, 4)] = 1;  // column 0: 1 - 0
  expected[PairDifferenceIndex(0, 1, 2, 4)] = 1;  // column 1: 0 - 2 + 4
  expected[PairDifferenceIndex(0, 2, 3, 4)] = 1;  // column 0: 3 - 0
  expected[PairDifferenceIndex(1, 2, 2, 4)] = 2;  // columns 0 and 2
  EXPECT_EQ(counts, expected);
}

TEST(FourierEfficiency, FullEvaluationEqualsTheCanonicalEfficiencyFactors) {
  for (const Case& c : kCases) {
    const FourierDesignSizes sizes = Sizes(c.n, c.m, c.b, c.y, c.x, c.inexact);
    for (uint32_t seed : {1u, 2u, 3u}) {
      const IntRows array = CyclicPresenceArray(c.n, c.m, c.x, c.b, seed);
      FourierTables tables(c.n, c.b);
      const Full full = Evaluate(sizes, array, &tables);
      const double oracle =
          designtest::DenseEfficiencyFactor(c.n * c.b, DevelopRepresented(array, c.b));
      if (oracle == 0.0) {  // disconnected at frequency 0 or another one
        EXPECT_EQ(full.E, 0.0) << c.why;
        continue;
      }
      EXPECT_NEAR(full.E, oracle, 1e-12) << c.why << " seed " << seed;
      EXPECT_NEAR(StoredReciprocalSum(sizes, tables), full.S, 1e-9) << c.why;
    }
  }
}

TEST(FourierEfficiency, WorkedInexactDualDesign) {
  // v=9, L=3, UL=15, u=2.5, br=2: r=5, b=3, k=3, c=3, inexact, dual.
  PrepSizes prep;
  ASSERT_TRUE(PrepSizesOf(9, 3, 15, 2.5, 2, &prep));
  ASSERT_TRUE(prep.dual && prep.inexact);
  const IntRows array = {{0, 1, 2}, {-1, 1, 0}, {0, 0, 0}, {1, -1, 2}, {2, 2, 1}, {0, 1, -1}};
  const FourierDesignSizes sizes = RepresentedDesign(prep);
  FourierTables tables(sizes.rows, sizes.shifts);
  const Full full = Evaluate(sizes, array, &tables);
  // The weighted diagonal 1 (c_i, not c): S0 = 47/9.
  EXPECT_NEAR(full.S0, 5.222222222, 1e-8);
  EXPECT_NEAR(full.S, 16.737564322, 1e-8);
  EXPECT_NEAR(full.E, 0.774142, 1e-6);
  const double design = DesignEfficiency(prep, full.E);
  EXPECT_NEAR(design, 0.617294118, 1e-9);
  IntRows layout;
  ExpandGeneratingArray(prep, array, &layout);
  EXPECT_NEAR(design, designtest::DenseEfficiencyFactor(9, layout), 1e-12);
}

TEST(FourierEfficiency, DisconnectedRowsHaveNoZeroFrequencyTrace) {
  // Rows 0, 1 only in columns 0, 1 and rows 2, 3 only in columns 2, 3.
  const IntRows array = {{0, 1, -1, -1}, {2, 0, -1, -1}, {-1, -1, 1, 0}, {-1, -1, 2, 2}};
  EXPECT_EQ(ZeroFrequencySum(Sizes(4, 4, 3, 2, 2, false), array), 0.0);
  EXPECT_EQ(ZeroFrequencySum(Sizes(4, 4, 3, 2, 2, true), array), 0.0);
}

TEST(FourierEfficiency, ManyRowsAreNotSingularByTheProductOfTheirPivots) {
  // 64 rows (a dual of 32 locations): the real part of H_1 has pivots of
  // about 0.7, whose product is far below 1e-7; only a pivot below 1e-7
  // makes a frequency singular.
  const FourierDesignSizes sizes = Sizes(64, 64, 3, 3, 3, false);
  const IntRows array = CyclicPresenceArray(64, 64, 3, 3, 21u);
  FourierTables tables(64, 3);
  const Full full = Evaluate(sizes, array, &tables);
  ASSERT_GT(full.E, 0.0);
  OwnedRows<double> real(64, 64);
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 64; ++j) real[i][j] = tables.inverseRe[1][i][j];
  std::vector<double> sign(64);
  double det = 0.0;
  ASSERT_TRUE(SweepInverse(64, real.rows(), sign.data(), &det));
  EXPECT_GT(det, 1e7);  // the inverse's: the matrix's own is below 1e-7
  EXPECT_NEAR(full.E, designtest::DenseEfficiencyFactor(64 * 3, DevelopRepresented(array, 3)), 1e-12);
}

TEST(FourierEfficiency, IncrementalSumEqualsFullEvaluationAfterAcceptedMoves) {
  for (const Case& c : kCases) {
    const FourierDesignSizes sizes = Sizes(c.n, c.m, c.b, c.y, c.x, c.inexact);
    IntRows array = CyclicPresenceArray(c.n, c.m, c.x, c.b, 9u);
    FourierTables tables(c.n, c.b);
    const Full start = Evaluate(sizes, array, &tables);
    if (start.S0 == 0.0) continue;  // disconnected: never searched
    ASSERT_GT(start.E, 0.0) << c.why;
    const std::vector<double> weights = RowWeights(array, c.inexact);
    FourierMoveEvaluation evaluation(c.n, c.b);
    Srand(5);
    ShiftMove move;
    bool sawUnchangedHalfFrequency = false;
    for (int trial = 0; trial < 60; ++trial) {
      ASSERT_TRUE(InterchangeTreatments(trial % 4 == 0, c.b, &array, &move));
      bool singular = false;
      const double S = FourierEfficiency(sizes, array, move, weights, &tables, &evaluation, &singular);
      if (c.b % 2 == 0 && (move.newShift - move.oldShift) % 2 == 0) {
        // Frequency b/2 sees only the parity of the shift.
        EXPECT_LE(evaluation.nu[c.b / 2], 1e-7);
        sawUnchangedHalfFrequency = true;
      }
      if (singular || trial % 3 == 2) {
        UndoInterchange(move, &array);
        continue;
      }
      UpdateFourierComponents(sizes, evaluation, &tables);
      FourierTables fresh(c.n, c.b);
      const Full full = Evaluate(sizes, array, &fresh);
      ASSERT_NEAR(S, full.S, 1e-9) << c.why << " trial " << trial;
      EXPECT_NEAR(StoredReciprocalSum(sizes, tables), full.S, 1e-9) << c.why;
    }
    if (c.b % 2 == 0) {
      EXPECT_TRUE(sawUnchangedHalfFrequency) << c.why;
    }
  }
}

TEST(InterchangeTreatments, SystematicWalkVisitsEveryProposalOnce) {
  IntRows array = {{0, -1, 2}, {1, 1, -1}};
  const int b = 3;
  ShiftMove move;
  std::vector<std::vector<int>> seen;
  // Four present cells, two other shifts each: eight proposals per pass.
  for (int t = 0; t < 8; ++t) {
    ASSERT_TRUE(InterchangeTreatments(true, b, &array, &move));
    EXPECT_NE(move.newShift, move.oldShift);
    EXPECT_EQ(array[move.row][move.column], move.newShift);
    seen.push_back({move.row, move.column, move.newShift});
    UndoInterchange(move, &array);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(array, (IntRows{{0, -1, 2}, {1, 1, -1}}));

  IntRows single = {{0, 1}};
  EXPECT_FALSE(InterchangeTreatments(false, 1, &single, &move));  // one shift: no move
  IntRows empty = {{-1, -1}};
  EXPECT_FALSE(InterchangeTreatments(true, 3, &empty, &move));
}

}  // namespace
}  // namespace orv
