/*
 * Keeps the two concurrence tables and their trace and square sums in step while treatments are
 * exchanged, and picks the pairs to try. A move is chosen, then evaluated, which already changes
 * the tables; the caller then either writes the exchange into the layout or takes it back out of
 * the tables with the plots swapped. Both directions run through the same plot-by-plot stepping,
 * with or without moments. The exact efficiency is a separate, costlier calculation from the
 * tables, which a poll can cut short.
 */
#include "rowcol/rowcol_design.h"

#include "frame/numeric/matrix_services.h"
#include "frame/records/row_tables.h"
#include "frame/numeric/matrix_services.h"
#include "frame/records/row_tables.h"
#include "platform/runtime_random.h"
#include "rowcol/inverse_trace.h"

namespace orv {

namespace {

// The moments being updated; null when only the concurrences move.
struct Moments {
  double* T;
  double* S;
};

// Adds delta to the pair (x, y) of one concurrence matrix (own: N_R with
// stratum 2 and scale c, or N_C with stratum 1 and scale p; other: the
// matrix sharing the row-column stratum 0 with it). A diagonal entry takes
// both halves of the pair, a double step.
void StepConcurrence(int** own, int** other, double ownScale, double otherScale, int stratum,
                     int x, int y, int delta, Moments* m) {
  // The moments are stepped from the entries as they stand before this change, so this block must
  // precede the table writes. Each step adds new square minus old square, so repeated hits on one
  // pair still sum to the exact difference.
  if (m) {
    const double a = own[x][y] / ownScale;
    const double ab = a + other[x][y] / otherScale;
    if (x == y) {
      const double step = 2.0 * delta / ownScale;
      m->S[stratum] += (a + step) * (a + step) - a * a;
      m->S[0] += (ab + step) * (ab + step) - ab * ab;
      m->T[stratum] += step;
      m->T[0] += step;
    } else {
      const double step = delta / ownScale;
      // The entry and its mirror change alike, hence the factor 2: a = 1/4 with step 1/4 adds 2
      // (1/4 - 1/16) = 3/8.
      m->S[stratum] += 2.0 * ((a + step) * (a + step) - a * a);
      m->S[0] += 2.0 * ((ab + step) * (ab + step) - ab * ab);
    }
  }
  if (x == y) {
    own[x][x] += 2 * delta;
  } else {
    own[x][y] += delta;
    own[y][x] += delta;
  }
}

// x leaves line `line` and y enters it, the line's other plots holding the
// treatments `at(j)` for j != skip.
template <typename At>
void MoveInLine(int length, int skip, At at, int x, int y, int** own, int** other,
                double ownScale, double otherScale, int stratum, Moments* m) {
  // The pair of a plot with itself is left out: its -1 in the line a treatment leaves cancels its
  // +1 in the line it enters. For x falling from 3 copies to 2, the line's share drops from 9 to
  // 4; the loop takes off 2 * 2 = 4, and the last 1 is the part that cancels.
  for (int j = 0; j < length; ++j) {
    if (j == skip) continue;
    const int t = at(j);
    StepConcurrence(own, other, ownScale, otherScale, stratum, x, t, -1, m);
    StepConcurrence(own, other, ownScale, otherScale, stratum, y, t, +1, m);
  }
}

// x moves from plot A to plot B and y from B to A.
void MoveConcurrences(int p, int c, int rA, int cA, int rB, int cB, int x, int y, int** N_R,
                      int** N_C, int** layout, Moments* m) {
  const double rowScale = c, columnScale = p;
  // An exchange inside one row leaves the copies per row unchanged, so N_R is skipped, as is N_C
  // inside one column. Otherwise neither exchanged plot is read, so the steps are the same before
  // and after the layout is written.
  if (rA != rB) {
    MoveInLine(c, cA, [&](int j) { return layout[rA][j]; }, x, y, N_R, N_C, rowScale, columnScale, 2, m);
    MoveInLine(c, cB, [&](int j) { return layout[rB][j]; }, y, x, N_R, N_C, rowScale, columnScale, 2, m);
  }
  if (cA != cB) {
    MoveInLine(p, rA, [&](int i) { return layout[i][cA]; }, x, y, N_C, N_R, columnScale, rowScale, 1, m);
    MoveInLine(p, rB, [&](int i) { return layout[i][cB]; }, y, x, N_C, N_R, columnScale, rowScale, 1, m);
  }
}

}  // namespace

int64_t PlotPairCount(int p, int c) {
  // Widening p first makes the whole product 64-bit. One of n and n - 1 is even, so the halving is
  // exact.
  const int64_t n = static_cast<int64_t>(p) * c;
  return n * (n - 1) / 2;
}

void ConcurrenceMoments(int v, int p, int c, int** N_R, int** N_C, double T[3], double S[3]) {
  for (int s = 0; s < 3; ++s) T[s] = S[s] = 0.0;
  // Reads the upper triangle only, relying on symmetric tables; squares off the diagonal therefore
  // count twice.
  for (int x = 0; x < v; ++x)
    for (int y = x; y < v; ++y) {
      const double a = N_R[x][y] / static_cast<double>(c);
      const double b = N_C[x][y] / static_cast<double>(p);
      const double s = a + b;
      if (x == y) {
        T[0] += s;
        T[1] += b;
        T[2] += a;
        S[0] += s * s;
        S[1] += b * b;
        S[2] += a * a;
      } else {
        S[0] += 2.0 * s * s;
        S[1] += 2.0 * b * b;
        S[2] += 2.0 * a * a;
      }
    }
}

void EvaluateInterchange(int p, int c, int r1, int c1, int r2, int c2, int t1, int t2,
                         int** N_R, int** N_C, int** layout, const double Tin[3],
                         const double Sin[3], double Tout[3], double Sout[3]) {
  // Works on copies, so a caller that rejects the exchange still holds its old triples and has
  // only the tables to restore.
  for (int s = 0; s < 3; ++s) {
    Tout[s] = Tin[s];
    Sout[s] = Sin[s];
  }
  Moments m{Tout, Sout};
  MoveConcurrences(p, c, r1, c1, r2, c2, t1, t2, N_R, N_C, layout, &m);
}

void ExchangeConcurrences(int p, int c, int rA, int cA, int rB, int cB, int x, int y,
                          int** N_R, int** N_C, int** layout) {
  MoveConcurrences(p, c, rA, cA, rB, cB, x, y, N_R, N_C, layout, nullptr);
}

void ApplyInterchange(int r1, int c1, int t1, int r2, int c2, int t2, int g1, int g2,
                      int** layout, int** groups) {
  // The tables are not touched here; the evaluation has already moved them.
  layout[r1][c1] = t2;
  layout[r2][c2] = t1;
  if (groups) {
    groups[r1][c1] = g2;
    groups[r2][c2] = g1;
  }
}

void RowColumnStratumEfficiency(int v, int p, int c, int r, double dRow, double dColumn,
                                int** N_R, int** N_C, double* result, WorkPoll* poll) {
  *result = 0.0;
  OwnedRows<double> M;
  if (!ResizePolled(M, v, v, poll)) return;
  const double shift = dRow * dColumn * r / v + 1.0;
  for (int x = 0; x < v; ++x) {
    for (int y = x; y < v; ++y) {
      M[x][y] = (x == y ? static_cast<double>(r) : 0.0) - dRow * N_R[x][y] / c -
                dColumn * N_C[x][y] / p + shift;
    }
    if (!ChargeWork(poll, v - x)) return;
  }
  // J adds the eigenvalue v, whose 1 / v is taken off the trace again. For a 3 x 3 Latin square M
  // = 3 I, the trace is 1 and E = 2 / (3 (1 - 1/3)) = 1.
  double trace = 0.0;
  *result = InverseTrace(v, M.rows(), &trace, poll) ? (v - 1) / (r * (trace - 1.0 / v)) : 0.0;
}

namespace {

bool ColumnHasTwoTreatments(int p, int column, int** layout) {
  for (int i = 1; i < p; ++i) {
    if (layout[i][column] != layout[0][column]) return true;
  }
  return false;
}

}  // namespace

bool HasExchangeablePair(int p, int c, int** layout, bool withinColumn) {
  for (int j = 0; j < c; ++j) {
    if (ColumnHasTwoTreatments(p, j, layout)) return true;
    // Column j has just been found uniform, as were those before it, so the top plots stand for
    // whole columns.
    if (!withinColumn && layout[0][j] != layout[0][0]) return true;
  }
  return false;
}

namespace {

void AdvanceWithinColumn(int p, int c, PlotExchange* m) {
  // For p = 3 a column runs (0,1), (0,2), (1,1), (1,2), (2,2), then (0,0) of the next; the
  // caller's test for equal treatments drops a plot paired with itself.
  if (++m->line2 < p) return;
  ++m->line1;
  m->line2 = m->line1;
  if (m->line1 < p) return;
  m->line1 = 0;
  m->line2 = 0;
  if (++m->place1 >= c) m->place1 = 0;
}

void AdvanceAnyPlots(int p, int c, PlotExchange* m) {
  if (++m->place2 < c) return;
  m->place2 = 0;
  if (++m->place1 < c) return;
  m->place1 = 0;
  if (++m->line2 < p) return;
  if (++m->line1 >= p) m->line1 = 0;
  // Starting at line1 avoids meeting two different rows in both orders; pairs inside one row still
  // come up twice.
  m->line2 = m->line1;
}

}  // namespace

void InterchangeTreatments(bool withinColumn, int p, int c, int** layout, bool systematic,
                           PlotExchange* m) {
  if (systematic) {
    do {
      if (withinColumn) {
        AdvanceWithinColumn(p, c, m);
        m->place2 = m->place1;
      } else {
        AdvanceAnyPlots(p, c, m);
      }
    } while (layout[m->line1][m->place1] == layout[m->line2][m->place2]);
  } else {
    // Within one column, a column holding one treatment only has no pair:
    // its plot is drawn again (the draws are otherwise those of the rule).
    do {
      m->line1 = Rand() % p;
      m->place1 = Rand() % c;
    } while (withinColumn && !ColumnHasTwoTreatments(p, m->place1, layout));
    // Redrawing the second plot alone is enough: once two treatments are present, every first plot
    // has a partner.
    do {
      m->line2 = Rand() % p;
      m->place2 = withinColumn ? m->place1 : Rand() % c;
    } while (layout[m->line1][m->place1] == layout[m->line2][m->place2]);
  }
  m->t1 = layout[m->line1][m->place1];
  m->t2 = layout[m->line2][m->place2];
}

}  // namespace orv
