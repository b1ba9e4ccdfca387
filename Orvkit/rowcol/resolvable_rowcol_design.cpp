/*
 * Moves to or draws the next pair of plots for a search to exchange, and counts such pairs. The
 * walk keeps its whole position in the PlotExchange: a step reads the last pair and advances its
 * fastest index, so the caller must pass the same object on unchanged.
 */
#include "rowcol/resolvable_rowcol_design.h"

#include "platform/runtime_random.h"

namespace orv {

namespace {

void NextReplicate(int r, PlotExchange* m) { m->rep = m->rep < r - 1 ? m->rep + 1 : 0; }

void StepWithinColumn(int k, int s, int r, PlotExchange* m) {
  if (m->line2 < k - 1) {
    ++m->line2;
  } else if (m->line1 < k - 2) {
    ++m->line1;
    m->line2 = m->line1 + 1;
  } else {
    m->line1 = 0;
    m->line2 = 1;
    if (m->place1 < s - 1) {
      ++m->place1;
    } else {
      m->place1 = 0;
      NextReplicate(r, m);
    }
  }
  m->place2 = m->place1;
}

void StepAcrossColumns(int k, int s, int r, PlotExchange* m) {
  if (m->line2 < k - 1) {
    ++m->line2;
  } else if (m->line1 < k - 1) {
    ++m->line1;
    // Equal rows are a real pair only in different columns; in one column StepRowColumnWalk steps
    // past them.
    m->line2 = m->line1;
  } else if (m->place2 < s - 1) {
    ++m->place2;
    m->line1 = m->line2 = 0;
  } else if (m->place1 < s - 1) {
    ++m->place1;
    m->place2 = m->place1;
    m->line1 = 0;
    m->line2 = 1;
  } else {
    NextReplicate(r, m);
    m->place1 = m->place2 = 0;
    m->line1 = 0;
    m->line2 = 1;
  }
}

}  // namespace

void StepRowColumnWalk(bool withinColumn, int k, int s, int r, PlotExchange* m) {
  if (withinColumn) {
    StepWithinColumn(k, s, r, m);
    return;
  }
  // A single plot (k = s = 1) has no pair: one step, no loop.
  if (k * s < 2) return;
  // With k = 3, the step after (0,0)-(2,0) gives (1,0)-(1,0), a single plot, so the loop goes on
  // to (1,0)-(2,0).
  do StepAcrossColumns(k, s, r, m);
  while (m->line1 == m->line2 && m->place1 == m->place2);
}

void DrawRowColumnPair(bool withinColumn, int k, int s, int r, PlotExchange* m) {
  m->rep = Rand() % r;
  m->line1 = Rand() % k;
  m->place1 = Rand() % s;
  m->place2 = withinColumn ? m->place1 : Rand() % s;
  // Within a replicate the treatments differ exactly where the plots do.
  do m->line2 = Rand() % k;
  while (m->line2 == m->line1 && m->place2 == m->place1);
}

int64_t ReplicateInterchangeCount(int v, int r) {
  // Widened before multiplying; v (v - 1) is even, so halving is exact: v = 12, r = 3 gives 3 * 66
  // = 198.
  return static_cast<int64_t>(r) * (static_cast<int64_t>(v) * (v - 1) / 2);
}

}  // namespace orv
