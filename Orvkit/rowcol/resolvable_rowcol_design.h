#pragma once
// Moves and sizes of resolvable row-column designs: r replicates, each an
// array of k rows by s columns holding the v = k s treatments once,
// design[i][a][d]. An interchange exchanges the treatments of two plots of
// one replicate; in a second stage (the columns hold the blocks of a block
// design) only two plots of one column, so every column keeps its set.
#include <cstdint>

#include "frame/records/plot_exchange.h"

namespace orv {

// A move exchanges two plots (line, place) = (row, column) of replicate rep.
// Where every descent's walk starts: replicate 0, rows 0 and 2, columns 0
// and 0. Each step first advances, so with k = 2 the start rows are never
// read.
inline PlotExchange RowColumnWalkStart() { return PlotExchange{0, 0, 0, 2, 0}; }

// The next pair of the systematic walk. Within one column: the row pairs
// line1 < line2 of the column (line2 fastest), then the next column, then
// the next replicate. Otherwise: every pair of different plots once, column
// pairs place1 <= place2 with place2 turning before place1, and within two
// columns the row pairs line1 <= line2 (for place1 = place2 only
// line1 < line2).
void StepRowColumnWalk(bool withinColumn, int k, int s, int r, PlotExchange* m);

// A random pair, drawn in this order: rep, line1, place1, then place2
// (place1 within one column), then line2 again and again until the plots
// differ. Within one column k must be at least 2.
void DrawRowColumnPair(bool withinColumn, int k, int s, int r, PlotExchange* m);

// N = r v (v - 1) / 2, the exchanges within replicates, in 64 bits.
int64_t ReplicateInterchangeCount(int v, int r);

}  // namespace orv
