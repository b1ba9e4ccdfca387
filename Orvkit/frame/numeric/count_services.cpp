/*
 * Integer counting for design searches: how often treatments meet in a row, column or block, how
 * often they repeat there, and what exchanging two entries does to those counts. The full counts
 * fill tables supplied by the caller, clearing them first, while the exchange functions price a
 * swap from the current table and then update it in place. A delta must therefore be read before
 * its matching update. The random layouts draw from the shared Rand sequence, so the number and
 * order of draws decide the result.
 */
#include "frame/numeric/count_services.h"

#include <new>
#include <vector>

#include "platform/runtime_random.h"

namespace orv {

namespace {

void Clear(int** table, int rows, int cols) {
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) table[i][j] = 0;
  }
}

// Adds the concurrences of one group of len positions read by at(i); false
// when the poll stopped it.
template <typename At>
bool AddGroupConcurrences(int v, int len, bool skipFillers, int** N, At at,
                          WorkPoll* poll = nullptr) {
  // Only pairs with j >= i are visited, and each unequal pair is added both ways. A treatment
  // occurring n times in the group thus adds n + n(n - 1) = n squared to its diagonal cell: three
  // times gives 3 + 6 = 9.
  for (int i = 0; i < len; ++i) {
    const int x = at(i);
    if (skipFillers && x >= v) continue;
    for (int j = i; j < len; ++j) {
      const int y = at(j);
      if (skipFillers && y >= v) continue;
      N[x][y] += 1;
      if (i != j) N[y][x] += 1;
    }
    // The charge is the length of the inner loop. A stop leaves N partly filled, so the caller
    // must not use it.
    if (!ChargeWork(poll, len - i)) return false;
  }
  return true;
}

}  // namespace

// Half the change in the sum of squares of the four cells that ExchangeCounts alters, the 2 coming
// from the four unit steps. With N[a][x] = N[b][y] = 2 and the other two 0, it gives -2: the
// squares fall from 8 to 4.
double ExchangeHalfDelta(int a, int b, int x, int y, int** N) {
  if (a == b || x == y) return 0.0;
  return N[b][x] - N[b][y] - N[a][x] + N[a][y] + 2;
}

void ExchangeCounts(int a, int b, int x, int y, int** N) {
  if (a == b) return;
  N[a][x] -= 1;
  N[b][y] -= 1;
  N[a][y] += 1;
  N[b][x] += 1;
}

// No guard is needed for a == b or t1 == t2, since the four steps then cancel out.
void ExchangeIncidences(int t1, int a, int t2, int b, double** X) {
  X[t1][a] -= 1.0;
  X[t2][b] -= 1.0;
  X[t1][b] += 1.0;
  X[t2][a] += 1.0;
}

// Gives the full change in the sum of squares, not the half that ExchangeHalfDelta returns. N has
// the [replicate][group][treatment] shape that CountSquares fills.
double GroupExchangeDelta(int r1, int i, int r2, int j, int x, int y, int*** N) {
  if (i == j || x == y) return 0.0;
  const int* A = N[r1][i];
  const int* B = N[r2][j];
  return 2.0 * (B[x] - B[y] - A[x] + A[y] + 2);
}

void ExchangeGroupCounts(int r1, int i, int r2, int j, int x, int y, int*** N) {
  if (i == j) return;
  int* A = N[r1][i];
  int* B = N[r2][j];
  A[x] -= 1;
  B[y] -= 1;
  A[y] += 1;
  B[x] += 1;
}

namespace {

// Clears counts[g][t] over the groups (columns or rows) of a rows x cols
// layout and counts each treatment in its group.
void CountByGroup(int v, int rows, int cols, int** layout, int** counts,
                  bool byColumn) {
  Clear(counts, byColumn ? cols : rows, v);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const int t = layout[r][c];
      if (t < 0 || t >= v) continue;  // a filler or sentinel belongs to no group
      counts[byColumn ? c : r][t] += 1;
    }
  }
}

// 0.5 x the sum of n (n + 1) over the groups of a layout.
double RepeatCount(int v, int rows, int cols, int** layout, int** counts,
                   bool byColumn) {
  // A treatment found n times in a group counts n(n + 1)/2, so even a single occurrence adds 1 and
  // three add 6.
  CountByGroup(v, rows, cols, layout, counts, byColumn);
  const int groups = byColumn ? cols : rows;
  double sum = 0.0;
  for (int g = 0; g < groups; ++g) {
    for (int t = 0; t < v; ++t) sum += counts[g][t] * (counts[g][t] + 1);
  }
  return 0.5 * sum;
}

double SquaresOf(int*** counts, int reps, int groups, int v) {
  double sum = 0.0;
  for (int r = 0; r < reps; ++r) {
    for (int g = 0; g < groups; ++g) {
      for (int t = 0; t < v; ++t) sum += counts[r][g][t] * counts[r][g][t];
    }
  }
  return sum;
}

// The sum of squared counts over the groups of every replicate.
double CountSquares(int v, int rows, int cols, int reps, int*** design,
                    int*** counts, bool byColumn) {
  // The counts stay in the caller's table after the sum, ready for later exchanges.
  for (int r = 0; r < reps; ++r) CountByGroup(v, rows, cols, design[r], counts[r], byColumn);
  return SquaresOf(counts, reps, byColumn ? cols : rows, v);
}

}  // namespace

double ColumnRepeatCount(int v, int rows, int cols, int** layout, int** counts) {
  return RepeatCount(v, rows, cols, layout, counts, true);
}

double RowRepeatCount(int v, int rows, int cols, int** layout, int** counts) {
  return RepeatCount(v, rows, cols, layout, counts, false);
}

double ColumnCountSquares(int v, int rows, int cols, int reps, int*** design,
                          int*** counts) {
  return CountSquares(v, rows, cols, reps, design, counts, true);
}

double RowCountSquares(int v, int rows, int cols, int reps, int*** design,
                       int*** counts) {
  return CountSquares(v, rows, cols, reps, design, counts, false);
}

double ContiguousGroupCountSquares(int v, int k, int ngroups, int reps,
                                   const int size[], const int mult[],
                                   int*** counts, int*** design) {
  for (int r = 0; r < reps; ++r) {
    Clear(counts[r], ngroups, v);
    for (int g = 0; g < ngroups; ++g) {
      // Groups are columns of differing length: size 2, multiplier 3 and k = 4 give 24 entries.
      // Each one indexes counts directly, so codes must lie in 0 to v - 1.
      const int length = size[g] * mult[r] * k;
      for (int i = 0; i < length; ++i) counts[r][g][design[r][i][g]] += 1;
    }
  }
  return SquaresOf(counts, reps, ngroups, v);
}

bool RowConcurrenceMatrix(int v, int nrows, int len, int** N, int** layout, WorkPoll* poll) {
  Clear(N, v, v);
  for (int row = 0; row < nrows; ++row) {
    const int* line = layout[row];
    if (!AddGroupConcurrences(v, len, true, N, [line](int i) { return line[i]; }, poll)) return false;
  }
  return true;
}

void ColumnConcurrenceMatrix(int v, int rows, int cols, int** N, int** layout) {
  Clear(N, v, v);
  for (int c = 0; c < cols; ++c) {
    AddGroupConcurrences(v, rows, true, N,
                         [layout, c](int i) { return layout[i][c]; });
  }
}

void BlockConcurrenceMatrix(int v, int k, int b, int reps, int** N,
                            int*** design) {
  Clear(N, v, v);
  for (int r = 0; r < reps; ++r) {
    int** replicate = design[r];
    for (int c = 0; c < b; ++c) {
      // Fillers are not skipped here, so each entry must be a treatment below v.
      AddGroupConcurrences(v, k, false, N,
                           [replicate, c](int i) { return replicate[i][c]; });
    }
  }
}

void CountConcurrenceFrequencies(int v, int designType, int** second,
                                 int** first, int tableSize, int* rowTable,
                                 int* columnTable) {
  for (int c = 0; c < tableSize; ++c) {
    rowTable[c] = 0;
    columnTable[c] = 0;
  }
  auto add = [tableSize](int* table, int value) {
    // Concurrences outside the table are dropped, so the frequencies can add up to fewer than the
    // v(v - 1)/2 pairs.
    if (value >= 0 && value < tableSize) table[value] += 1;
  };
  for (int x = 0; x < v; ++x) {
    for (int y = x + 1; y < v; ++y) {
      // For other design types second is not read and rowTable stays all zero.
      if (designType == 1) add(rowTable, second[x][y]);
      add(columnTable, first[x][y]);
    }
  }
}

void MapPositionsToGroups(int rows, int cols, int** positions, const int size[],
                          int nGroups, int** groups) {
  int previous = 0;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      const int p = positions[i][j];
      if (p >= 0 && nGroups > 0) {
        // Walks the running total of the sizes. With sizes 3 and 2, position 3 passes the first
        // end and lands in group 1; a position beyond the total also stays in the last group.
        int g = 0;
        int end = size[0];
        while (p >= end && g + 1 < nGroups) {
          ++g;
          end += size[g];
        }
        previous = g;
      }
      // A negative position takes the group of the last valid cell before it in row order, even
      // across a row end, or 0 if there is none.
      groups[i][j] = previous;
    }
  }
}

void RandomPermutation(int n, int a[]) {
  for (int i = n - 1; i >= 1; --i) {
    // Takes the entry at j out, closes the gap and puts it at i, so the others keep their order: 0
    // 1 2 3 with j = 1 becomes 0 2 3 1. A plain swap would give different layouts for the same
    // seed.
    const int j = Rand() % (i + 1);
    const int chosen = a[j];
    for (int m = j; m < i; ++m) a[m] = a[m + 1];
    a[i] = chosen;
  }
}

bool RandomInitialLayout(int v, int rows, int cols, int reps, int*** design) {
  const int n = rows * cols;
  std::vector<int> labels;
  try {
    labels.resize(n > 0 ? n : 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Deals the labels in turn, so their counts differ by at most one: v = 3 and 7 cells give 1 2 0
  // 1 2 0 1. v must not be zero when there are cells.
  for (int i = 0; i < n; ++i) labels[i] = (i + 1) % v;
  for (int r = 0; r < reps; ++r) {
    // Each replicate shuffles the order left by the one before, so it depends on all earlier
    // draws.
    RandomPermutation(n, labels.data());
    for (int row = 0; row < rows; ++row) {
      for (int col = 0; col < cols; ++col) design[r][row][col] = labels[row * cols + col];
    }
  }
  return true;
}

bool RandomPermutationLayout(int v, int rows, int cols, int** layout) {
  std::vector<int> labels;
  try {
    labels.resize(v > 0 ? v : 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int i = 0; i < v; ++i) labels[i] = i;
  // Only whole rounds are placed. With v = 4 and 3 x 3 cells, two rounds fill 8 and the last cell
  // keeps its old value.
  const int rounds = v > 0 ? rows * cols / v : 0;
  int position = 0;
  for (int round = 0; round < rounds; ++round) {
    RandomPermutation(v, labels.data());
    for (int m = 0; m < v; ++m, ++position) {
      // Fills column by column: with 3 rows, position 5 is row 2, column 1.
      layout[position % rows][position / rows] = labels[m];
    }
  }
  return true;
}

// C becomes the m x n product of A transposed and B, summed over their l shared rows. C must not
// share storage with either, as cells are written while both are still being read.
void IntTransposeProduct(int n, int m, int l, int** A, int** B, int** C) {
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      int sum = 0;
      for (int t = 0; t < l; ++t) sum += A[t][i] * B[t][j];
      C[i][j] = sum;
    }
  }
}

}  // namespace orv
