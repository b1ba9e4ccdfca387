// GenerateDesign of the two resolvable factorial windows: the block design
// (CRESFACTBLOCKRunDialog) and the row-column design
// (CRESFACTROWCOLRunDialog), with their contiguous groups.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

#include "factorial/factorial_effects.h"
#include "factorial/factorial_run_dialogs.h"
#include "factorial/factorial_search.h"
#include "factorial/resolvable_factorial_rowcol.h"
#include "factorial/resolvable_factorial_block.h"
#include "frame/state/output_design.h"
#include "frame/search/latinize_groups.h"
#include "frame/numeric/replicate_group_services.h"
#include "frame/numeric/row_column_groups.h"
#include "frame/records/row_tables.h"
#include "frame/window/run_window_services.h"
#include "frame/search/search_values.h"
#include "frame/state/shared_globals.h"
#include "platform/runtime_random.h"
#include "rowcol/rowcol_design.h"

namespace {

// The long column groups of a request. Validation refuses sizes below 1,
// more than 100 groups and sums other than the replicates.
std::vector<int> LongColumnGroups(const DesignParameters& p) {
  assert(p.NumberOfLongColumnGroups >= 1 && p.NumberOfLongColumnGroups <= MAXL);
  const int n = std::clamp(p.NumberOfLongColumnGroups, 1, MAXL);
  return std::vector<int>(p.LongColumnGroupSizes, p.LongColumnGroupSizes + n);
}

// Whether the tables of a resolvable factorial search fit the library's cap:
// the inverse and its candidate (v x v doubles); the four plot maps of a
// direction (r x rows x cols); its joined layout (long groups x the rows
// of the longest x groups) and its counts (long groups x groups x v).
TableNeed ResolvableTablesFit(int v, int rows, int cols, int r, int groupWidth,
                         const std::vector<int>& longSizes) {
  const uint64_t NL = longSizes.size();
  const uint64_t longest = *std::max_element(longSizes.begin(), longSizes.end());
  const uint64_t groups = (cols - 1) / groupWidth + 1;
  return FirstUnfitting(
      {OneTableNeed(2 * uint64_t(v) * uint64_t(v), sizeof(double)),
       OneTableNeed(4 * uint64_t(r) * uint64_t(rows) * uint64_t(cols), sizeof(int)),
       OneTableNeed(NL * uint64_t(rows) * uint64_t(groupWidth) * longest * groups, sizeof(int)),
       OneTableNeed(NL * groups * uint64_t(v), sizeof(int))});
}

// The generalised inverse of C from the inverse of C + J: V -= 1 / v^2.
void SubtractMeanTerm(int v, double** V) {
  const double mean = 1.0 / (static_cast<double>(v) * v);
  for (int i = 0; i < v; ++i)
    for (int j = 0; j < v; ++j) V[i][j] -= mean;
}

// The latinized pass over the class's own moves: a descent over the
// Nlat = r v (v - 1) / 2 exchanges within replicates that ends after Nlat
// proposals in a row without a gain, then an annealing (trials in the ratio
// form, the uniform number drawn in the systematic walk too). True when it
// brought every active criterion to its bound and the window still runs;
// false when the window stopped (the stage then ends without a design, none
// being recorded yet).
bool LatinizeInWindow(CRunDialog& dialog, orv::GroupedFactorialMoves& moves, int v, int r) {
  orv::RunDialogSearchWindow window(dialog);
  orv::LatinizeOptions options;
  options.pairs = int64_t{r} * v * (int64_t{v} - 1) / 2;
  options.restartStep = -1;
  options.ratioForm = true;
  options.drawInSystematic = true;
  moves.StartDescentWalk();
  return orv::LatinizeGroups(window, moves, options) && dialog.m_bRunning;
}

}  // namespace

void CRESFACTBLOCKRunDialog::GenerateDesign(int*** D, bool) {
  const DesignParameters& p = m_DesignParameters;
  const int v = p.NumberTreatments, k = p.BlockSize, c = p.BlocksPerReplicate;
  const int r = p.Replicates;
  // Column groups wider than a replicate are one group of all its blocks.
  const int ncc = std::clamp(p.NumberOfContiguousColumns, 1, c);
  const std::vector<int> longSizes = LongColumnGroups(p);
  if (const TableNeed need = ResolvableTablesFit(v, k, c, r, ncc, longSizes); !need) {
    ReportOutOfMemory(need);
    return;
  }
  orv::Srand(static_cast<uint32_t>(p.Seed_annealing));
  const int64_t N = r * orv::PlotPairCount(k, c);
  orv::ResolvableFactorialBlockMoves moves(v, k, c, r, D);
  m_nProgressLines = 0;
  orv::FactorialEffects effects;
  if (!SetUpEffects(effects, {v, k, c, r, true})) return;
  orv::RandomInitialLayout(*this, v, k, c, r, D);
  if (!m_bRunning) return;

  const bool grouped = moves.BuildColumnGroups(ncc, longSizes);
  assert(grouped);
  if (!grouped) {
    StopSearch();
    return;
  }
  orv::ContiguousDirection& columns = moves.Columns();
  columns.weight = g_ContiguousColumnsWeight;
  if (p.Contiguous_by_columns) {
    columns.Activate(v, orv::ContiguityMinimum(v, k, c, ncc, longSizes));
    if (!LatinizeInWindow(*this, moves, v, r)) return;
  }

  orv::OwnedRows<double> V(v, v);
  if (!InvertConnectedStart(moves, v, V.rows(), false)) return;
  SubtractMeanTerm(v, V.rows());

  orv::FactorialSearchOptions options;
  options.kind = orv::SearchKind::kResolvableFactorialBlock;
  options.moves = N;
  options.ratioTrialCount = true;
  SearchFactorial(moves, effects, V.rows(), options, columns.Term());
}

void CRESFACTROWCOLRunDialog::GenerateDesign(int*** layout, bool stageTwo) {
  const DesignParameters& p = m_DesignParameters;
  const int v = p.NumberTreatments, rows = p.BlockSize, cols = p.BlocksPerReplicate;
  const int r = p.Replicates;
  const int ncc = std::clamp(p.NumberOfContiguousColumns, 1, cols);
  const int ncr = std::clamp(p.NumberOfContiguousRows, 1, rows);
  const std::vector<int> longSizes = LongColumnGroups(p);
  // The long row groups come first: the row tables are sized from them.
  const std::vector<int> longRowSizes = orv::LongRowGroupSizes(longSizes);
  if (const TableNeed need = FirstUnfitting({ResolvableTablesFit(v, rows, cols, r, ncc, longSizes),
                                              ResolvableTablesFit(v, cols, rows, r, ncr, longRowSizes)});
      !need) {
    ReportOutOfMemory(need);
    return;
  }
  orv::Srand(static_cast<uint32_t>(p.Seed_annealing));
  const int64_t N = r * orv::PlotPairCount(rows, cols);
  orv::ResolvableFactorialRowColumnMoves moves(v, rows, cols, r, layout, stageTwo);
  m_nProgressLines = 0;
  orv::FactorialEffects effects;
  if (!SetUpEffects(effects, {v, rows, cols, r, false})) return;
  if (!stageTwo) orv::RandomInitialLayout(*this, v, rows, cols, r, layout);
  if (!m_bRunning) return;

  const bool grouped = moves.BuildGroups(ncc, ncr, longSizes);
  assert(grouped);
  if (!grouped) {
    StopSearch();
    return;
  }
  orv::ContiguousDirection& columns = moves.Columns();
  orv::ContiguousDirection& rowGroups = moves.Rows();
  columns.weight = g_ContiguousColumnsWeight;
  rowGroups.weight = g_ContiguousRowsWeight;
  if (p.Contiguous_by_columns) {
    columns.Activate(v, orv::ColumnContiguityBound(v, rows, cols, ncc, longSizes));
  }
  if (p.Contiguous_by_rows) {
    rowGroups.Activate(v, orv::RowContiguityBound(v, rows, cols, ncr, longRowSizes));
  }
  // A second stage keeps the first stage's columns: only rows can be
  // latinized there.
  const bool latinize = (p.Contiguous_by_columns && !stageTwo) || p.Contiguous_by_rows;
  if (latinize && !LatinizeInWindow(*this, moves, v, r)) return;

  orv::OwnedRows<double> V(v, v);
  if (!InvertConnectedStart(moves, v, V.rows(), false)) return;
  SubtractMeanTerm(v, V.rows());

  orv::FactorialSearchOptions options;
  options.kind = orv::SearchKind::kResolvableFactorialRowColumn;
  options.moves = N;
  options.levelEndCap = 1000;
  options.ratioTrialCount = true;
  SearchFactorial(moves, effects, V.rows(), options, moves.GroupValue());
}
