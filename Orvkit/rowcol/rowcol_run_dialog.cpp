#include "rowcol/rowcol_run_dialog.h"

#include "frame/search/interchange_search.h"
#include "frame/state/output_design.h"
#include "frame/records/row_tables.h"
#include "frame/window/run_window_services.h"
#include "frame/search/search_values.h"
#include "frame/state/shared_globals.h"
#include "frame/numeric/upper_bounds.h"
#include "platform/runtime_random.h"
#include "rowcol/rowcol_record.h"

namespace {

constexpr orv::SearchKind kKind = orv::SearchKind::kTwoStageRowColumn;

}  // namespace

struct CNONRESTR2ROWCOLRunDialog::Run : orv::RowColumnRun<orv::RowColumnSearch> {
  using RowColumnRun::RowColumnRun;
  double recorded = 0.0;  // objective of the last record-best step
};

CNONRESTR2ROWCOLRunDialog::CNONRESTR2ROWCOLRunDialog(void* parent) : CRunDialog(parent) {}

void CNONRESTR2ROWCOLRunDialog::ShowTitle() { SetRowColumnTitle(m_DesignParameters.Replicates); }

void CNONRESTR2ROWCOLRunDialog::SetRowColumnTitle(int replications) {
  const DesignParameters& d = m_DesignParameters;
  SetDesignTitle("Row column", d.NumberTreatments, d.BlockSize, d.BlocksPerReplicate, replications);
}

void CNONRESTR2ROWCOLRunDialog::RunDesign() {
  DesignParameters& d = m_DesignParameters;
  d.SolutionMethod = 3;
  SetRowColumnTitle(d.Replications);
  g_ConcurrenceTableSize = ConcurrenceTableSizeFor(d.Replications);

  const int p = d.BlockSize, c = d.BlocksPerReplicate;
  orv::OwnedRows<int> layout(p, c);
  const bool copied = d.TwoStage != 0;
  if (copied) {
    // Stage 1's design: position i of block j becomes row i of column j.
    int** rows = layout.rows();
    if (!orv::LoadOutputDesign(&rows, 1, p, c)) {
      StopSearch();
      return;
    }
  }
  GenerateDesign(copied, layout.rows());
}

void CNONRESTR2ROWCOLRunDialog::GenerateDesign(bool copied, int** layout) {
  const DesignParameters& d = m_DesignParameters;
  const int v = d.NumberTreatments, p = d.BlockSize, c = d.BlocksPerReplicate,
            r = d.Replications;
  const bool nested = d.Nested != 0;

  orv::Srand(static_cast<uint32_t>(d.Seed_annealing));
  const int64_t N = orv::PlotPairCount(p, c);

  // Bounds: columns are blocks of p, rows blocks of c, and the array.
  orv::BoundRequest columns;
  columns.v = v;
  columns.k = p;
  columns.c = c;
  columns.r = r;
  const orv::RowColumnBounds bounds = orv::RowColumnUpperBounds(columns);
  const double* w = orv::RowColumnSearch::kWeights;
  orv::ShowRowColumnBounds(*this, bounds);

  if (!copied) orv::RandomPermutationLayout(*this, v, p, c, layout);
  if (!m_bRunning) return;

  // Its concurrence tables ask the window as they are filled and formed: a
  // Stop or the time limit ends the stage there, without a design.
  orv::WorkPoll poll = orv::WindowWorkPoll(*this);
  orv::RowColumnSearch search(v, p, c, r, copied, nested ? d.NestedGroupSizes : nullptr,
                              d.NumberOfNestedGroups, g_NestedWeight, &poll);
  if (!search.Built() || !search.Start(layout, &poll)) return;
  Run run(*this, search);
  run.best.boundRC = bounds.rowColumn;
  run.best.boundW = w[1] * bounds.columns + w[0] * bounds.rowColumn + w[2] * bounds.rows;
  if (nested) run.best.bestNested = search.NestedValue();
  AcceptBestDesign(run, search.Value());
  if (m_bOptimumFound) return;

  // A layout in which no two plots the move may exchange differ (within a
  // column: every column one treatment) has nothing to search.
  if (!search.CanMove()) {
    StopSearch();
    return;
  }

  orv::RowColumnMoves moves(search, run.recorded, [this, &run](double value) { AcceptBestDesign(run, value); });
  search.RandomWalkStart();
  const orv::DescentResult descended =
      orv::RunInterchangeDescent(run.window, moves, orv::DescentOptionsFor(kKind, N), search.Value());
  if (m_bRunning) AcceptBestDesign(run, descended.value);
  if (!m_bRunning || m_bOptimumFound) return;

  orv::AnnealingOptions annealing = orv::AnnealingOptionsFor(kKind, descended, N);
  annealing.record = orv::RecordRule::kEveryAcceptance;
  moves.BeginAnnealing();
  orv::RunInterchangeAnnealing(run.window, moves, annealing, descended.value);
}

void CNONRESTR2ROWCOLRunDialog::AcceptBestDesign(Run& run, double value) {
  orv::RowColumnSearch& s = run.search;
  orv::RowColumnRecord& best = run.best;
  const bool nested = s.Nested();
  const double nestedValue = s.NestedValue();
  const bool nestedTie = best.NestedTie(nested, nestedValue);
  // The sweeps of a large design take long: Stop and the time limit end
  // them, and the design is then not recorded.
  orv::WorkPoll poll = orv::WindowWorkPoll(*this);
  const double eRC = s.Efficiency(0, &poll);
  if (!poll.Stopped() && best.Candidate(eRC, nestedTie)) {
    const double eC = s.Efficiency(1, &poll), eR = s.Efficiency(2, &poll);
    if (poll.Stopped()) return;
    const double* w = orv::RowColumnSearch::kWeights;
    const double W = w[1] * eC + w[0] * eRC + w[2] * eR;
    if (best.Take(eRC, W, nested, nestedValue, nestedTie)) {
      orv::RecordBestDesign(
          run.window, eRC, best.boundRC, [this, &s] { StoreDesign(s); },
          [eRC, eC, eR] { orv::WriteRowColumnEfficiencies(eRC, eC, eR); }, best.AtBound(W, nested));
    }
  }
  run.recorded = value;
}

void CNONRESTR2ROWCOLRunDialog::StoreDesign(const orv::RowColumnSearch& search) {
  const DesignParameters& d = m_DesignParameters;
  orv::StoreOutputReplicate(0, d.BlockSize, d.BlocksPerReplicate, search.Layout());
}
