#pragma once
// Algebra of a non-resolvable row-column design: one array of p rows and c
// columns holding v treatments, each r times (p c = v r), searched by
// exchanging the treatments of two plots.
//
// N_R[x][y] = sum over rows of (copies of x) (copies of y), N_C likewise
// over the columns (v x v ints). The three scaled concurrence matrices,
// numbered as the strata of the efficiency factors:
//   [0] row-column  M0 = N_R / c + N_C / p
//   [1] columns     M1 = N_C / p
//   [2] rows        M2 = N_R / c
// with T[s] = tr Ms and S[s] = the sum of the squares of all entries of Ms.
// The search minimises S[0] / r + T[0] (a surrogate of the row-column
// efficiency) and records by the exact efficiency factors.
#include <cstdint>

#include "frame/numeric/work_poll.h"
#include "frame/records/plot_exchange.h"

namespace orv {

// N = n (n - 1) / 2 plot pairs of n = p c plots, in 64 bits.
int64_t PlotPairCount(int p, int c);

// T and S of the three strata from scratch.
void ConcurrenceMoments(int v, int p, int c, int** N_R, int** N_C, double T[3], double S[3]);

// The triples after exchanging t1 at (r1, c1) with t2 at (r2, c2), from the
// current triples Tin, Sin, in time proportional to p + c. Leaves N_R and
// N_C updated as if the exchange were made; the layout is unchanged.
// Every elementary change of one symmetric pair of entries adds the exact
// change of the squares (a diagonal entry moves by twice the step).
void EvaluateInterchange(int p, int c, int r1, int c1, int r2, int c2, int t1, int t2,
                         int** N_R, int** N_C, int** layout, const double Tin[3],
                         const double Sin[3], double Tout[3], double Sout[3]);

// Applies to N_R and N_C the move of x from plot A to plot B and of y from B
// to A, the lines of the layout other than A and B read as they are. Called
// with the two plots of `EvaluateInterchange` swapped, it undoes it.
void ExchangeConcurrences(int p, int c, int rA, int cA, int rB, int cB, int x, int y,
                          int** N_R, int** N_C, int** layout);

// Writes t2 to (r1, c1) and t1 to (r2, c2); with a group layout (nested
// groups), g2 and g1 to the same cells of it.
void ApplyInterchange(int r1, int c1, int t1, int r2, int c2, int t2, int g1, int g2,
                      int** layout, int** groups);

// Average efficiency factor of one stratum: with
//   M = r I - dRow N_R / c - dColumn N_C / p + dRow dColumn r J / v + J,
// the information matrix plus J (its inverse's trace by InverseTrace),
//   E = (v - 1) / (r (tr M^-1 - 1 / v)),
// 0 when M is singular or the poll stopped the work (poll->Stopped() then).
// Row-column dRow = dColumn = 1, columns dRow = 0, rows dColumn = 0.
void RowColumnStratumEfficiency(int v, int p, int c, int r, double dRow, double dColumn,
                                int** N_R, int** N_C, double* result, WorkPoll* poll = nullptr);

// True when the move can exchange two different treatments: within one
// column (withinColumn) or anywhere in the layout.
bool HasExchangeablePair(int p, int c, int** layout, bool withinColumn);

// The next exchange of two plots (line, place) = (row, column) holding
// different treatments, with t1 and t2. Random: line1, place1 (drawn again
// while, within one column, column place1 holds one treatment only), then
// line2 (and place2 unless within one column) redrawn until the treatments
// differ, in that order of draws. Systematic: the walk first advances, then
// skips pairs holding equal treatments. Within one column it runs line2 from
// line1 to p - 1, then line1, then the column; otherwise place2 turns
// fastest, then place1, then line2 (from line1), line1 slowest. The layout
// must hold an exchangeable pair (`HasExchangeablePair`), or the move never
// ends.
void InterchangeTreatments(bool withinColumn, int p, int c, int** layout, bool systematic,
                           PlotExchange* move);

}  // namespace orv
