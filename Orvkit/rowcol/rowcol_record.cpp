/*
 * Computes the efficiency bounds of the three strata, passes bounds and achieved factors to the
 * shared results in one common order, and decides when a design replaces the record.
 */
#include "rowcol/rowcol_record.h"

#include "frame/state/shared_globals.h"
#include "frame/search/search_tolerance.h"

namespace orv {

RowColumnBounds RowColumnUpperBounds(const BoundRequest& columns) {
  BoundRequest rows = columns;
  // Seen from the rows, block size and block count trade places: 9 columns of 4 plots become 4
  // rows of 9.
  rows.k = columns.c;
  rows.c = columns.k;
  rows.latinA = false;
  BoundRequest array = columns;
  array.block = false;
  RowColumnBounds b;
  b.columns = EfficiencyUpperBound(columns);
  b.rows = EfficiencyUpperBound(rows);
  b.rowColumn = EfficiencyUpperBound(array);
  return b;
}

void ShowRowColumnBounds(CRunDialog& window, const RowColumnBounds& bounds) {
  g_DesignResults.UpperBounds[0] = bounds.rowColumn;
  g_DesignResults.UpperBounds[1] = bounds.columns;
  g_DesignResults.UpperBounds[2] = bounds.rows;
  window.m_nProgressLines = 0;
  window.ShowUpperBound(bounds.rowColumn);
}

void WriteRowColumnEfficiencies(double rowColumn, double columns, double rows) {
  g_DesignResults.EfficiencyFactors[0] = rowColumn;
  g_DesignResults.EfficiencyFactors[1] = columns;
  g_DesignResults.EfficiencyFactors[2] = rows;
}

bool RowColumnRecord::Take(double E, double W, bool nested, double nestedValue, bool nestedTie) {
  if (!(W > bestW + kSearchTolerance || E > bestE + kSearchTolerance || nestedTie)) return false;
  // Both values are overwritten together, so they describe one design and either may fall: W
  // rising from 0.80 to 0.81 can bring E down.
  bestW = W;
  bestE = E;
  // Moves only downwards, so a run of near ties cannot let the nested criterion creep up.
  if (nested && nestedValue < bestNested) bestNested = nestedValue;
  return true;
}

}  // namespace orv
