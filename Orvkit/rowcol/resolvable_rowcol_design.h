#pragma once
// Moves and sizes of resolvable row-column designs: r replicates, each an
// array of k rows by s columns holding the v = k s treatments once,
// design[i][a][d]. An interchange exchanges the treatments of two plots of
// one replicate; in a second stage (the columns hold the blocks of a block
// design) only two plots of one column, so every column keeps its set.
#include <cstdint>

namespace orv {

// Two plots (row1, col1) and (row2, col2) of replicate i.
struct RowColumnPlotPair {
  int i = 0, row1 = 0, col1 = 0, row2 = 0, col2 = 0;
};

// Where every descent's walk starts: replicate 0, rows 0 and 2, columns 0
// and 0. Each step first advances, so with k = 2 the start rows are never
// read.
inline RowColumnPlotPair RowColumnWalkStart() { return RowColumnPlotPair{0, 0, 0, 2, 0}; }

// The next pair of the systematic walk. Within one column: the row pairs
// row1 < row2 of the column (row2 fastest), then the next column, then the
// next replicate. Otherwise: every pair of different plots once, column
// pairs col1 <= col2 with col2 turning before col1, and within two columns
// the row pairs row1 <= row2 (for col1 = col2 only row1 < row2).
void StepRowColumnWalk(bool withinColumn, int k, int s, int r, RowColumnPlotPair* m);

// A random pair, drawn in this order: i, row1, col1, then col2 (col1 within
// one column), then row2 again and again until the plots differ. Within one
// column k must be at least 2.
void DrawRowColumnPair(bool withinColumn, int k, int s, int r, RowColumnPlotPair* m);

// N = r v (v - 1) / 2, the exchanges within replicates, in 64 bits.
int64_t ReplicateInterchangeCount(int v, int r);

}  // namespace orv
