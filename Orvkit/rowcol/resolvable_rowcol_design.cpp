#include "rowcol/resolvable_rowcol_design.h"

#include "platform/runtime_random.h"

namespace orv {

namespace {

void NextReplicate(int r, RowColumnPlotPair* m) { m->i = m->i < r - 1 ? m->i + 1 : 0; }

void StepWithinColumn(int k, int s, int r, RowColumnPlotPair* m) {
  if (m->row2 < k - 1) {
    ++m->row2;
  } else if (m->row1 < k - 2) {
    ++m->row1;
    m->row2 = m->row1 + 1;
  } else {
    m->row1 = 0;
    m->row2 = 1;
    if (m->col1 < s - 1) {
      ++m->col1;
    } else {
      m->col1 = 0;
      NextReplicate(r, m);
    }
  }
  m->col2 = m->col1;
}

void StepAcrossColumns(int k, int s, int r, RowColumnPlotPair* m) {
  if (m->row2 < k - 1) {
    ++m->row2;
  } else if (m->row1 < k - 1) {
    ++m->row1;
    m->row2 = m->row1;
  } else if (m->col2 < s - 1) {
    ++m->col2;
    m->row1 = m->row2 = 0;
  } else if (m->col1 < s - 1) {
    ++m->col1;
    m->col2 = m->col1;
    m->row1 = 0;
    m->row2 = 1;
  } else {
    NextReplicate(r, m);
    m->col1 = m->col2 = 0;
    m->row1 = 0;
    m->row2 = 1;
  }
}

}  // namespace

void StepRowColumnWalk(bool withinColumn, int k, int s, int r, RowColumnPlotPair* m) {
  if (withinColumn) {
    StepWithinColumn(k, s, r, m);
    return;
  }
  // A single plot (k = s = 1) has no pair: one step, no loop.
  if (k * s < 2) return;
  do StepAcrossColumns(k, s, r, m);
  while (m->row1 == m->row2 && m->col1 == m->col2);
}

void DrawRowColumnPair(bool withinColumn, int k, int s, int r, RowColumnPlotPair* m) {
  m->i = Rand() % r;
  m->row1 = Rand() % k;
  m->col1 = Rand() % s;
  m->col2 = withinColumn ? m->col1 : Rand() % s;
  // Within a replicate the treatments differ exactly where the plots do.
  do m->row2 = Rand() % k;
  while (m->row2 == m->row1 && m->col2 == m->col1);
}

int64_t ReplicateInterchangeCount(int v, int r) {
  return static_cast<int64_t>(r) * (static_cast<int64_t>(v) * (v - 1) / 2);
}

}  // namespace orv
