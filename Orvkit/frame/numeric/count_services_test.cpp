/*
 * Checks the count, exchange, concurrence and shuffle services against results reached another
 * way: full recounts, incidence products, hand-worked tables or a replay of the generator. Many
 * output tables start filled with 9, 7 or -1, so an entry that was not cleared, or should have
 * been left alone, shows up. Tests that draw numbers call Srand with a fixed value first, which
 * makes them repeatable; replaying a seed also pins how many draws a service takes and in which
 * order.
 */
#include "frame/numeric/count_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "frame/records/test_tables.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

using testing::IntTable;
using testing::IntTable3;

// The criterion whose change the exchange deltas predict. The counts are small integers, so the
// double sum is exact and can be compared with EXPECT_EQ.
double SumOfSquares(const IntTable& N) {
  double sum = 0.0;
  for (int i = 0; i < N.rowCount(); ++i) {
    for (int j = 0; j < N.colCount(); ++j) sum += N[i][j] * N[i][j];
  }
  return sum;
}

// The deltas equal the change a full recount sees, on random count tables.
TEST(CountServices, ExchangeDeltasEqualFullRecounts) {
  Srand(7);
  const int groups = 4, v = 5;
  for (int trial = 0; trial < 300; ++trial) {
    IntTable N(groups, v);
    for (int g = 0; g < groups; ++g) {
      for (int t = 0; t < v; ++t) N[g][t] = Rand() % 3;
    }
    const int a = Rand() % groups, b = Rand() % groups;
    int x = Rand() % v, y = Rand() % v;
    // Without a copy to move, the exchange would take a count below zero.
    if (N[a][x] == 0) N[a][x] = 1;  // x is in A and y in B
    if (N[b][y] == 0) N[b][y] = 1;

    const double before = SumOfSquares(N);
    const double half = ExchangeHalfDelta(a, b, x, y, N.rows());
    IntTable3 N3(1, groups, v);
    for (int g = 0; g < groups; ++g) std::copy(N[g], N[g] + v, N3[0][g]);
    const double full = GroupExchangeDelta(0, a, 0, b, x, y, N3.planes());

    // The deltas above had to come first, because they read the counts as they stand before the
    // move.
    ExchangeCounts(a, b, x, y, N.rows());
    ExchangeGroupCounts(0, a, 0, b, x, y, N3.planes());
    const double change = SumOfSquares(N) - before;
    if (a == b || x == y) {
      EXPECT_EQ(half, 0.0);
      EXPECT_EQ(full, 0.0);
      EXPECT_EQ(change, 0.0);
    } else {
      // The half form leaves out the factor 2. With A[x] = 2, A[y] = 0, B[x] = 0, B[y] = 1 it
      // gives 0 - 1 - 2 + 0 + 2 = -1, and the squares fall from 5 to 3.
      EXPECT_EQ(2 * half, change);
      EXPECT_EQ(full, change);
    }
    for (int g = 0; g < groups; ++g) {
      for (int t = 0; t < v; ++t) ASSERT_EQ(N3[0][g][t], N[g][t]);
    }
  }
}

TEST(CountServices, GroupExchangeEdgeCases) {
  IntTable3 N(2, 2, 2);
  N[0][0][0] = 2; N[0][0][1] = 1;  // A: x twice, y once
  N[0][1][0] = 1; N[0][1][1] = 1;  // B: x once, y once
  // 2 (1 - 1 - 2 + 1 + 2) = 2: the squares rise from 4 + 1 + 1 + 1 = 7 to 1 + 4 + 4 + 0 = 9.
  EXPECT_EQ(GroupExchangeDelta(0, 0, 0, 1, 0, 1, N.planes()), 2.0);
  // Sameness is judged by the group index alone: the replicates differ here, yet group 1 on both
  // sides means no change and no update.
  EXPECT_EQ(GroupExchangeDelta(0, 1, 1, 1, 0, 1, N.planes()), 0.0);  // same group
  ExchangeGroupCounts(0, 1, 1, 1, 0, 1, N.planes());
  EXPECT_EQ(N[0][1][0], 1);
  EXPECT_EQ(N[1][1][0], 0);
}

TEST(CountServices, RepeatCountsAndSquares) {
  IntTable layout = {{0, 1}, {0, 2}};  // columns (0, 0) and (1, 2)
  IntTable counts(2, 3, 9);
  // Column 0 holds treatment 0 twice, 0.5 x 2 x 3 = 3, and column 1 two single treatments, 1 each.
  EXPECT_EQ(ColumnRepeatCount(3, 2, 2, layout.rows(), counts.rows()), 5.0);
  EXPECT_EQ(counts[0][0], 2);
  EXPECT_EQ(counts[1][1], 1);
  // The table started at 9, so a 0 shows that cells of absent treatments are cleared.
  EXPECT_EQ(counts[1][0], 0);
  IntTable rowCounts(2, 3, 9);
  EXPECT_EQ(RowRepeatCount(3, 2, 2, layout.rows(), rowCounts.rows()), 4.0);

  IntTable3 design(2, 2, 3);
  const int rep0[2][3] = {{0, 1, 2}, {0, 2, 2}};
  const int rep1[2][3] = {{1, 1, 1}, {0, 2, 1}};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 3; ++j) {
      design[0][i][j] = rep0[i][j];
      design[1][i][j] = rep1[i][j];
    }
  }
  IntTable3 c3(2, 3, 3, 9);
  // Columns: rep0 (0,0) (1,2) (2,2) -> 4+1+1+4; rep1 (1,0) (1,2) (1,1) -> 1+1+1+1+4.
  EXPECT_EQ(ColumnCountSquares(3, 2, 3, 2, design.planes(), c3.planes()), 18.0);
  EXPECT_EQ(c3[1][2][1], 2);
  IntTable3 r3(2, 2, 3, 9);
  // Rows: (0,1,2) 3, (0,2,2) 1+4, (1,1,1) 9, (0,2,1) 3.
  EXPECT_EQ(RowCountSquares(3, 2, 3, 2, design.planes(), r3.planes()), 20.0);
}

TEST(CountServices, ContiguousGroupCountSquares) {
  // One replicate, k = 1, two groups of sizes 2 and 1, multiplier 2: group 0
  // reads 4 entries of column 0 and group 1 two entries of column 1.
  IntTable3 design(1, 4, 2);
  const int cells[4][2] = {{0, 1}, {0, 1}, {1, 7}, {2, 7}};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 2; ++j) design[0][i][j] = cells[i][j];
  }
  const int size[] = {2, 1};
  const int mult[] = {2};
  IntTable3 counts(1, 2, 3, 9);
  // The extent is size x mult x k: 2 x 2 x 1 = 4 cells (0, 0, 1, 2) and 1 x 2 x 1 = 2 cells (1,
  // 1). The 7s lie beyond it.
  EXPECT_EQ(ContiguousGroupCountSquares(3, 1, 2, 1, size, mult, counts.planes(), design.planes()),
            4.0 + 1 + 1 + 4);
}

// Each concurrence matrix equals N N' of its group x treatment counts.
TEST(CountServices, ConcurrenceMatricesEqualIncidenceProducts) {
  Srand(3);
  const int v = 6, rows = 4, cols = 5;
  IntTable layout(rows, cols);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) layout[i][j] = Rand() % v;
  }
  IntTable rowIncidence(rows, v), colIncidence(cols, v);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      // Counts, not 0/1 flags: a treatment twice in a row must give 2 x 2 = 4 on the diagonal, two
      // for the positions with themselves and two for their pair entered both ways.
      rowIncidence[i][layout[i][j]] += 1;
      colIncidence[j][layout[i][j]] += 1;
    }
  }
  IntTable expectedRows(v, v), expectedCols(v, v);
  IntTransposeProduct(v, v, rows, rowIncidence.rows(), rowIncidence.rows(), expectedRows.rows());
  IntTransposeProduct(v, v, cols, colIncidence.rows(), colIncidence.rows(), expectedCols.rows());

  IntTable N(v, v, 9);
  RowConcurrenceMatrix(v, rows, cols, N.rows(), layout.rows());
  for (int x = 0; x < v; ++x) {
    for (int y = 0; y < v; ++y) EXPECT_EQ(N[x][y], expectedRows[x][y]);
  }
  // N still holds the row result, so this comparison passes only if the builder clears it first.
  ColumnConcurrenceMatrix(v, rows, cols, N.rows(), layout.rows());
  for (int x = 0; x < v; ++x) {
    for (int y = 0; y < v; ++y) EXPECT_EQ(N[x][y], expectedCols[x][y]);
  }
  // Block form: the layout as one replicate of 5 blocks of 4.
  IntTable3 design(2, rows, cols);
  for (int r = 0; r < 2; ++r) {
    for (int i = 0; i < rows; ++i) std::copy(layout[i], layout[i] + cols, design[r][i]);
  }
  // Both replicates are the same layout, so the sum over them is twice the column result.
  BlockConcurrenceMatrix(v, rows, cols, 2, N.rows(), design.planes());
  for (int x = 0; x < v; ++x) {
    for (int y = 0; y < v; ++y) EXPECT_EQ(N[x][y], 2 * expectedCols[x][y]);
  }
}

TEST(CountServices, ConcurrenceBuildersSkipFillerCodes) {
  IntTable layout = {{0, 1, 3}, {1, 2, 4}};  // codes 3 and 4 are fillers for v = 3
  IntTable N(3, 3, 9);
  RowConcurrenceMatrix(3, 2, 3, N.rows(), layout.rows());
  EXPECT_EQ(N[0][1], 1);
  EXPECT_EQ(N[1][2], 1);
  // Treatment 1 stands once in each row, so its diagonal entry is 1 + 1.
  EXPECT_EQ(N[1][1], 2);
  EXPECT_EQ(N[0][2], 0);
}

TEST(CountServices, ConcurrenceFrequencies) {
  const int v = 4;
  // Only pairs x < y count: the upper triangle holds 1, 2, 250, 0, 1, 1, and the 9s on the
  // diagonal must not appear in a class.
  IntTable first = {{9, 1, 2, 250}, {1, 9, 0, 1}, {2, 0, 9, 1}, {250, 1, 1, 9}};
  IntTable second = {{9, 0, 0, 1}, {0, 9, 1, 1}, {0, 1, 9, 1}, {1, 1, 1, 9}};
  std::vector<int> rowTable(200, 7), colTable(200, 7);
  CountConcurrenceFrequencies(v, 0, second.rows(), first.rows(), 200, rowTable.data(),
                              colTable.data());
  EXPECT_EQ(colTable[0], 1);
  EXPECT_EQ(colTable[1], 3);
  EXPECT_EQ(colTable[2], 1);  // 250 has no class
  // Design type 0 leaves second uncounted, but rowTable is still cleared from 7.
  EXPECT_EQ(rowTable[0], 0);
  std::fill(rowTable.begin(), rowTable.end(), 7);
  std::fill(colTable.begin(), colTable.end(), 7);
  CountConcurrenceFrequencies(v, 1, second.rows(), first.rows(), 3, rowTable.data(),
                              colTable.data());
  EXPECT_EQ(rowTable[0] + rowTable[1], v * (v - 1) / 2);
  EXPECT_EQ(rowTable[1], 4);
  EXPECT_EQ(colTable[3], 7);  // beyond the table size: untouched
}

TEST(CountServices, MapPositionsToGroups) {
  IntTable positions = {{0, 1, 2}, {3, 4, -1}, {-1, 9, 2}};
  const int size[] = {3, 2};
  IntTable groups(3, 3, 9);
  MapPositionsToGroups(3, 3, positions.rows(), size, 2, groups.rows());
  // Sizes 3 and 2 put 0 .. 2 in group 0 and 3 .. 4 in group 1. The -1 that opens the last row
  // repeats group 1 from the end of the row before, so the previous group carries across rows.
  const int expected[3][3] = {{0, 0, 0}, {1, 1, 1}, {1, 1, 0}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_EQ(groups[i][j], expected[i][j]) << i << "," << j;
  }
  IntTable leading = {{-1, 4}};
  IntTable g2(1, 2, 9);
  MapPositionsToGroups(1, 2, leading.rows(), size, 2, g2.rows());
  EXPECT_EQ(g2[0][0], 0);
  EXPECT_EQ(g2[0][1], 1);
}

TEST(CountServices, RandomPermutationDrawsNMinusOneAndShifts) {
  for (int n : {1, 2, 7}) {
    std::vector<int> a(n);
    std::iota(a.begin(), a.end(), 0);
    Srand(11);
    RandomPermutation(n, a.data());
    // The generator has advanced by exactly n - 1 draws.
    Srand(11);
    for (int i = 0; i < n - 1; ++i) Rand();
    // The value that must come next if RandomPermutation took exactly n - 1 draws; for n = 1 that
    // is the very first one.
    const int next = Rand();
    Srand(11);
    std::vector<int> b(n);
    std::iota(b.begin(), b.end(), 0);
    RandomPermutation(n, b.data());
    EXPECT_EQ(Rand(), next) << n;
    std::vector<int> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < n; ++i) EXPECT_EQ(sorted[i], i);
  }
  // The chosen entry moves to the end; the others keep their order.
  Srand(5);
  // The first step has i = 3, so the first draw mod 4 picks the entry for a[3]; later steps work
  // below it and leave it there.
  const int j = Rand() % 4;
  Srand(5);
  int a[4] = {10, 11, 12, 13};
  RandomPermutation(4, a);
  EXPECT_EQ(a[3], 10 + j);
}

// Up to 32767 one draw, exactly Rand() % n; above it two draws, so indices
// beyond the generator's 15 bits are reached too.
TEST(CountServices, RandomIndexReachesEveryIndex) {
  // 32767 is the largest n served by one draw; the second value checks that no further draw was
  // taken.
  for (int64_t n : {1, 7, 32767}) {
    Srand(9);
    const int expected = Rand() % static_cast<int>(n);
    const int after = Rand();
    Srand(9);
    EXPECT_EQ(RandomIndex(n), expected) << n;
    EXPECT_EQ(Rand(), after) << n;
  }
  const int64_t n = 100000;
  Srand(3);
  // Separate statements fix the order of the draws, high part first.
  const int64_t high = Rand();
  const int64_t low = Rand();
  Srand(3);
  EXPECT_EQ(RandomIndex(n), (high * 32768 + low) % n);
  int largest = 0;
  for (int i = 0; i < 2000; ++i) {
    const int index = RandomIndex(n);
    ASSERT_GE(index, 0);
    ASSERT_LT(index, n);
    largest = std::max(largest, index);
  }
  // One 15-bit draw cannot exceed 32767, so a larger index shows the wide form at work.
  EXPECT_GT(largest, 32767);
}

TEST(CountServices, RandomLayouts) {
  const int v = 6, rows = 2, cols = 3, reps = 3;
  IntTable3 design(reps, rows, cols, -1);
  Srand(21);
  ASSERT_TRUE(RandomInitialLayout(v, rows, cols, reps, design.planes()));
  for (int r = 0; r < reps; ++r) {
    std::vector<int> seen;
    for (int i = 0; i < rows; ++i) seen.insert(seen.end(), design[r][i], design[r][i] + cols);
    std::sort(seen.begin(), seen.end());
    // 2 x 3 cells equal v, so each replicate holds every label exactly once.
    for (int t = 0; t < v; ++t) EXPECT_EQ(seen[t], t);
  }

  // Two rounds of 3 labels into a 3 x 3 layout, column by column; the last
  // column keeps its contents.
  IntTable layout(3, 3, -1);
  Srand(4);
  ASSERT_TRUE(RandomPermutationLayout(3, 3, 3, layout.rows()));
  Srand(4);
  int labels[3] = {0, 1, 2};
  RandomPermutation(3, labels);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(layout[i][0], labels[i]);
  // labels is not reset, as each round shuffles the order left by the previous one.
  RandomPermutation(3, labels);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(layout[i][1], labels[i]);
  // 9 cells / 3 labels make three rounds, so the third column gets the third shuffle.
  RandomPermutation(3, labels);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(layout[i][2], labels[i]);

  IntTable untouched(1, 2, -1);
  // 2 cells / 3 labels make zero rounds: the call succeeds and writes nothing.
  ASSERT_TRUE(RandomPermutationLayout(3, 1, 2, untouched.rows()));
  EXPECT_EQ(untouched[0][0], -1);
  EXPECT_EQ(untouched[0][1], -1);
}

TEST(CountServices, IntTransposeProduct) {
  IntTable A = {{1, 2}, {3, 4}, {5, 6}};  // 3 x 2
  IntTable B = {{1, 0, 2}, {0, 1, 1}, {1, 1, 0}};  // 3 x 3
  IntTable C(2, 3);
  // The sizes are the columns of B, the columns of A and the shared rows; C[0][0] = 1 x 1 + 3 x 0
  // + 5 x 1 = 6.
  IntTransposeProduct(3, 2, 3, A.rows(), B.rows(), C.rows());
  const int expected[2][3] = {{6, 8, 5}, {8, 10, 8}};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_EQ(C[i][j], expected[i][j]);
  }
}

}  // namespace
}  // namespace orv
