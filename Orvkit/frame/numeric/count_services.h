#pragma once
// Count, exchange and concurrence services of the interchange searches.
//
// Tables are row-pointer int arrays: N[g][t] counts treatment t in group g
// (a row, column, block or contiguous group); the 3-level form N[r][g][t]
// adds the replicate. An exchange moves treatment x from group A to group B
// and treatment y from B to A; its delta follows from (c - 1)^2 - c^2 = 1 - 2c
// and (c + 1)^2 - c^2 = 1 + 2c. The searches add a delta to their criterion
// before deciding and apply the update only for an accepted move, so the
// count tables always describe the current design.
#include <cstdint>

#include "frame/numeric/work_poll.h"
#include "platform/runtime_random.h"

namespace orv {

// Half the change of the sum of squared counts of rows a and b of N:
// N[b][x] - N[b][y] - N[a][x] + N[a][y] + 2; 0.0 when a = b or x = y.
double ExchangeHalfDelta(int a, int b, int x, int y, int** N);
// Applies that exchange to N (nothing when a = b).
void ExchangeCounts(int a, int b, int x, int y, int** N);
// The same exchange in a treatments x lines incidence X[t][line]: t1 moves
// from line a to line b, t2 from b to a.
void ExchangeIncidences(int t1, int a, int t2, int b, double** X);

// The full change with A = N[r1][i], B = N[r2][j]:
// 2 (B[x] - B[y] - A[x] + A[y] + 2); 0.0 when i = j or x = y.
double GroupExchangeDelta(int r1, int i, int r2, int j, int x, int y, int*** N);
// Applies that exchange (nothing when i = j).
void ExchangeGroupCounts(int r1, int i, int r2, int j, int x, int y, int*** N);

// counts[c][t] := occurrences of t in column c of the rows x cols layout;
// returns 0.5 x the sum over all cells of n (n + 1).
double ColumnRepeatCount(int v, int rows, int cols, int** layout, int** counts);
// The same over the rows: counts[row][t].
double RowRepeatCount(int v, int rows, int cols, int** layout, int** counts);
// counts[r][c][t] := occurrences of t in column c of replicate r of design;
// returns the sum of all squared counts. Codes outside 0 .. v - 1 (fillers,
// the nested group of a filler) are not counted, here and in the other
// repeat and count-square forms.
double ColumnCountSquares(int v, int rows, int cols, int reps, int*** design,
                          int*** counts);
// The same over the rows: counts[r][row][t].
double RowCountSquares(int v, int rows, int cols, int reps, int*** design,
                       int*** counts);
// The contiguous (latinized) group criterion: counts[r][g][t] := occurrences
// of t among design[r][i][g], i < size[g] mult[r] k; returns the sum of all
// squared counts (r below reps, g below ngroups).
double ContiguousGroupCountSquares(int v, int k, int ngroups, int reps,
                                   const int size[], const int mult[],
                                   int*** counts, int*** design);

// Concurrence matrices (v x v, cleared first): N[x][y] counts the groups in
// which x and y occur together; each unordered pair of positions is counted
// once, in both [x][y] and [y][x], and a position with itself once on the
// diagonal.
// Over the nrows rows of len entries of layout; codes v and above are
// skipped. Long rows take len^2 / 2 steps each: the poll is asked as they go
// (false, N incomplete, when it stopped them).
bool RowConcurrenceMatrix(int v, int nrows, int len, int** N, int** layout,
                          WorkPoll* poll = nullptr);
// Over the columns of the rows x cols layout; codes v and above are skipped.
void ColumnConcurrenceMatrix(int v, int rows, int cols, int** N, int** layout);
// Over the blocks (columns) of each k x b replicate array design[r].
void BlockConcurrenceMatrix(int v, int k, int b, int reps, int** N,
                            int*** design);

// Concurrence frequencies: clears the first tableSize entries of both tables,
// then for every pair x < y counts first[x][y] in columnTable (and, for a
// row-column design, designType 1, second[x][y] in rowTable). A concurrence
// at or above tableSize has no class and is not counted.
void CountConcurrenceFrequencies(int v, int designType, int** second,
                                 int** first, int tableSize, int* rowTable,
                                 int* columnTable);

// groups[i][j] := the group whose cumulative extent holds positions[i][j]
// (size[0] + ... + size[g - 1] <= p < ... + size[g]); a position beyond all
// groups gets the last group; a negative position repeats the group of the
// previous cell (0 before the first).
void MapPositionsToGroups(int rows, int cols, int** positions, const int size[],
                          int nGroups, int** groups);

// Shuffles a[0 .. n-1] with the runtime generator: for i from n - 1 down to 1
// the entry at Rand() % (i + 1) moves to a[i] and the entries after it shift
// down (no swap); exactly n - 1 draws.
void RandomPermutation(int n, int a[]);

// A random index 0 .. n - 1 (n >= 1) from the runtime generator: Rand() % n
// while n fits the generator's 15 bits; above 32767 two draws make a 30-bit
// number, (Rand() * 32768 + Rand()) % n, so every index below 2^30 can be
// drawn.
inline int RandomIndex(int64_t n) {
  if (n <= kRandMax) return Rand() % static_cast<int>(n);
  const int64_t high = Rand();
  const int64_t wide = high * (kRandMax + 1) + Rand();
  return static_cast<int>(wide % n);
}

// design[r] := the labels (i + 1) mod v, i < rows cols, shuffled again for
// each replicate in turn and written row by row. Returns false when the work
// list cannot be allocated (nothing written).
bool RandomInitialLayout(int v, int rows, int cols, int reps, int*** design);
// (rows cols) / v times: shuffle the labels 0 .. v - 1 (each round from the
// previous order) and write them column by column. Cells beyond the whole
// rounds keep their contents. Returns false when the labels cannot be
// allocated.
bool RandomPermutationLayout(int v, int rows, int cols, int** layout);

// C (m x n) := A' B, with A (l x m) and B (l x n).
void IntTransposeProduct(int n, int m, int l, int** A, int** B, int** C);

}  // namespace orv
