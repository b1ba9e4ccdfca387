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
#include "factorial/latinized_pass.h"
#include "factorial/resolvable_factorial_block.h"
#include "frame/output_design.h"
#include "frame/replicate_group_services.h"
#include "frame/row_tables.h"
#include "frame/run_window_services.h"
#include "frame/search_values.h"
#include "frame/shared_globals.h"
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
bool ResolvableTablesFit(int v, int rows, int cols, int r, int groupWidth,
                         const std::vector<int>& longSizes) {
  const uint64_t NL = longSizes.size();
  const uint64_t longest = *std::max_element(longSizes.begin(), longSizes.end());
  const uint64_t groups = (cols - 1) / groupWidth + 1;
  return AllocationFits(2 * uint64_t(v) * uint64_t(v), sizeof(double)) &&
         AllocationFits(4 * uint64_t(r) * uint64_t(rows) * uint64_t(cols), sizeof(int)) &&
         AllocationFits(NL * uint64_t(rows) * uint64_t(groupWidth) * longest * groups,
                        sizeof(int)) &&
         AllocationFits(NL * groups * uint64_t(v), sizeof(int));
}

// The generalised inverse of C from the inverse of C + J: V -= 1 / v^2.
void SubtractMeanTerm(int v, double** V) {
  const double mean = 1.0 / (static_cast<double>(v) * v);
  for (int i = 0; i < v; ++i)
    for (int j = 0; j < v; ++j) V[i][j] -= mean;
}

// The latinized pass in the window: true when it brought the criteria to
// their bounds and the window still runs; false when the window stopped (the
// stage then ends without a design).
bool LatinizeInWindow(CRunDialog& dialog, orv::FactorialClassMoves& moves, int v, int r,
                      double value) {
  orv::RunDialogSearchWindow window(dialog);
  return orv::RunLatinizedPass(window, moves, orv::LatinizedExchangeCount(v, r), value) &&
         dialog.m_bRunning;
}

}  // namespace

void CRESFACTBLOCKRunDialog::GenerateDesign(int*** D, bool) {
  const DesignParameters& p = m_DesignParameters;
  const int v = p.NumberTreatments, k = p.BlockSize, c = p.BlocksPerReplicate;
  const int r = p.Replicates;
  // Column groups wider than a replicate are one group of all its blocks.
  const int ncc = std::clamp(p.NumberOfContiguousColumns, 1, c);
  const std::vector<int> longSizes = LongColumnGroups(p);
  if (!ResolvableTablesFit(v, k, c, r, ncc, longSizes)) {
    ReportOutOfMemory();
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
    if (!LatinizeInWindow(*this, moves, v, r, columns.Term())) return;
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
