#pragma once
// What a row-column window keeps of its search: the bounds of the three
// strata and the best design recorded so far, with the rule that makes a
// design the new record. E is the row-column efficiency factor, W the
// efficiency weighted over the strata; nested groups add a criterion to
// minimise, which has no bound.
#include "frame/window/run_dialog.h"
#include "frame/window/run_window_services.h"
#include "frame/numeric/upper_bounds.h"
#include "frame/search/search_tolerance.h"

namespace orv {

// The nested criterion's record before any design.
constexpr double kNoNestedRecord = 999999.0;

// Upper bounds of the strata of a row-column design.
struct RowColumnBounds {
  double rowColumn = 0.0;
  double columns = 0.0;
  double rows = 0.0;
};

// From the request of the columns as blocks of k plots: the rows are blocks
// of c (a latinized grouping of the columns says nothing of them), the array
// a row-column design.
RowColumnBounds RowColumnUpperBounds(const BoundRequest& columns);
// The bounds into the design results ([0] row-column, [1] columns, [2]
// rows), and the row-column bound shown at the head of a fresh progress list.
void ShowRowColumnBounds(CRunDialog& window, const RowColumnBounds& bounds);
// The efficiency factors of a stored design into the design results, in the
// strata's order: the results writer of a row-column record-best step.
void WriteRowColumnEfficiencies(double rowColumn, double columns, double rows);

struct RowColumnRecord {
  double boundRC = 0.0;  // bound of E
  double boundW = 0.0;   // bound of W
  double bestE = 0.0, bestW = 0.0;
  double bestNested = kNoNestedRecord;

  // With nested groups: a criterion below the best plus 1e-7 ties with it.
  bool NestedTie(bool nested, double nestedValue) const {
    return nested && nestedValue < bestNested + kSearchTolerance;
  }
  // E above the best minus 1e-7, or a nested tie: worth counting the other
  // strata for.
  bool Candidate(double E, bool nestedTie) const { return E > bestE - kSearchTolerance || nestedTie; }
  // W or E above its best by more than 1e-7, or a nested tie: the design is
  // the new record, and its values are kept. False leaves the record as it is.
  bool Take(double E, double W, bool nested, double nestedValue, bool nestedTie);
  // At the bound of W; never with nested groups, whose criterion has none.
  bool AtBound(double W, bool nested) const { return !nested && boundW - W < kSearchTolerance; }
};

// What a row-column window keeps over the search it runs: the window the
// skeleton sees, the search, and its record.
template <typename Search>
struct RowColumnRun {
  RowColumnRun(CRunDialog& dialog, Search& s) : window(dialog), search(s) {}
  RunDialogSearchWindow window;
  Search& search;
  RowColumnRecord best;
};

}  // namespace orv
