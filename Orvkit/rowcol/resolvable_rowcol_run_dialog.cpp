/*
 * Takes a resolvable row-column design from its parameters to the stored result. RunDesign checks
 * sizes, groups and memory, builds the search object and passes it to GenerateDesign, which seeds
 * the generator, shows the bounds, settles the starting layout, brings contiguous groups to their
 * bounds and builds the strata. Search then runs a descent followed by annealing, and both record
 * through AcceptBestDesign. The search object holds the current design and Run the best record,
 * while m_bRunning and m_bOptimumFound are tested between stages to end the work early.
 */
#include "rowcol/resolvable_rowcol_run_dialog.h"

#include <algorithm>
#include <new>

#include "frame/records/design_results.h"
#include "frame/state/output_design.h"
#include "frame/window/run_window_services.h"
#include "frame/search/search_values.h"
#include "frame/state/shared_globals.h"
#include "frame/window/spatial_record_step.h"
#include "frame/numeric/upper_bounds.h"
#include "platform/message_box.h"
#include "platform/runtime_random.h"
#include "rowcol/rowcol_record.h"

namespace orv {

bool ResolvableRowColumnGroupsOf(const DesignParameters& p, ResolvableRowColumnGroups* groups,
                                 std::string* reason) {
  // Filled locally and copied out at the end, so a refusal leaves *groups untouched.
  ResolvableRowColumnGroups g;
  g.columns = p.Contiguous_by_columns != 0;
  g.rows = p.Contiguous_by_rows != 0;
  g.nested = p.Nested != 0;
  // Counts below 1 are raised to 1.
  g.ncc = std::max(p.NumberOfContiguousColumns, 1);
  g.ncr = std::max(p.NumberOfContiguousRows, 1);
  g.columnWeight = g_ContiguousColumnsWeight;
  g.rowWeight = g_ContiguousRowsWeight;
  g.nestedWeight = g_NestedWeight;
  // The stacks place the replicates for the long rows too, latinized
  // columns or not.
  if (!LongGroupSizesOf(p, &g.stacks, reason)) return false;
  if (g.nested && !NestedGroupSizesOf(p, &g.nestedSizes, reason)) return false;
  *groups = g;
  return true;
}

}  // namespace orv

namespace {

constexpr orv::SearchKind kKind = orv::SearchKind::kResolvableRowColumn;

}  // namespace

// Adds the exchange count to the window, search and best record that the stages share. It lives on
// GenerateDesign's stack, so a callback that captures it must not outlast that call.
struct CRESCONTROWCOLRunDialog::Run : orv::RowColumnRun<orv::ResolvableRowColumnSearch> {
  using RowColumnRun::RowColumnRun;
  int64_t N = 0;  // exchanges within replicates
};

void CRESCONTROWCOLRunDialog::ShowTitle() { SetTitle(); }

void CRESCONTROWCOLRunDialog::SetTitle() {
  const DesignParameters& d = m_DesignParameters;
  SetDesignTitle("Row column", d.NumberTreatments, d.BlockSize, d.BlocksPerReplicate, d.Replicates);
}

void CRESCONTROWCOLRunDialog::RunDesign() {
  const DesignParameters& d = m_DesignParameters;
  SetTitle();
  // By replicates: 4 give a size of 5, 199 give 200, and 1000 still give 200.
  g_ConcurrenceTableSize = ReplicateConcurrenceTableSize(d.Replicates);

  orv::ResolvableRowColumnSizes sizes;
  sizes.v = d.NumberTreatments;
  sizes.k = d.BlockSize;
  sizes.s = d.BlocksPerReplicate;
  sizes.r = d.Replicates;
  sizes.withinColumn = d.TwoStage != 0;
  sizes.WRC = d.WeightsRowColumn;
  sizes.WC = d.WeightsColumn;
  sizes.WR = d.WeightsRow;
  // The signs are tested first because k = -3 and s = -4 would also multiply to v = 12. The
  // product is taken in 64 bits so that an overflow cannot happen to match v.
  if (sizes.k < 1 || sizes.s < 1 || sizes.r < 1 ||
      static_cast<int64_t>(sizes.k) * sizes.s != sizes.v) {
    RefuseParameters("For a resolvable design with equal block sizes ks=v");
    return;
  }
  orv::ResolvableRowColumnGroups groups;
  std::string reason;
  if (!orv::ResolvableRowColumnGroupsOf(d, &groups, &reason)) {
    RefuseParameters(reason.c_str());
    return;
  }
  // The design, its group layouts and counts: a few ints per plot beside
  // the stratum tables.
  constexpr int kSearchPlotInts = 6;
  // Asked before the search object is built, so a design that is too large is refused with its
  // need reported; the catch below handles an allocation that fails all the same.
  if (const TableNeed need = orv::StratumTablesFit(sizes.v, sizes.k, sizes.s, sizes.r, kSearchPlotInts);
      !need) {
    ReportOutOfMemory(need);
    return;
  }
  try {
    orv::ResolvableRowColumnSearch search(sizes, groups);
    // The two-stage flag also decides where the design comes from: a second stage copies the
    // shared one here, otherwise GenerateDesign draws a random layout after seeding.
    const bool copied = sizes.withinColumn;
    if (copied && !CopyStageOneDesign(search.Design())) {
      StopSearch();
      return;
    }
    GenerateDesign(copied, search);
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
  }
}

bool CRESCONTROWCOLRunDialog::CopyStageOneDesign(int*** design) {
  const DesignParameters& d = m_DesignParameters;
  const int k = d.BlockSize, s = d.BlocksPerReplicate, r = d.Replicates;
  const OutputDesignLayout held = HeldOutputDesignShape();
  // A held design larger than needed is accepted; a missing or smaller one is refused before
  // design is written.
  if (g_OutputDesign == nullptr || held.replicates < r || held.rows < k || held.columns < s) return false;
  orv::LoadOutputDesign(design, r, k, s);
  if (d.SolutionMethod == 2) {
    // An alpha design's rows carry its generating array: shuffle them within
    // the columns, in the draw order i, column, a1, a2.
    for (int64_t n = 0; n < static_cast<int64_t>(r) * s * k; ++n) {
      // Declarators are evaluated one after another, which fixes the draw order. As arguments of a
      // single call the draws could come in another order and the same seed would give another
      // design.
      const int i = orv::Rand() % r, c = orv::Rand() % s;
      const int a1 = orv::Rand() % k, a2 = orv::Rand() % k;
      // a1 may equal a2; the swap then changes nothing but its draws are still used up.
      std::swap(design[i][a1][c], design[i][a2][c]);
    }
  }
  return true;
}

void CRESCONTROWCOLRunDialog::GenerateDesign(bool copied, orv::ResolvableRowColumnSearch& search) {
  const DesignParameters& d = m_DesignParameters;
  const orv::ResolvableRowColumnSizes& z = search.sizes();
  const orv::ResolvableRowColumnGroups& groups = search.groups();
  // Seeding comes after the copy, so the shuffle of an alpha design draws from the state left
  // before this run. Seeding earlier would change the resulting designs.
  orv::Srand(static_cast<uint32_t>(d.Seed_annealing));

  // Bounds: the columns as blocks of k plots, the rows as blocks of s, and
  // the row-column design.
  orv::BoundRequest columns;
  columns.v = z.v;
  columns.k = z.k;
  columns.c = z.s;
  columns.r = z.r;
  columns.resolvable = true;
  columns.latinA = groups.columns;
  columns.latinB = groups.rows;
  columns.g = groups.ncc;
  columns.gflag = static_cast<int>(groups.stacks.size());
  const orv::RowColumnBounds bounds = orv::RowColumnUpperBounds(columns);
  orv::ShowRowColumnBounds(*this, bounds);

  if (!copied) orv::RandomInitialLayout(*this, z.v, z.k, z.s, z.r, search.Design());
  if (!m_bRunning) return;
  // Needs the starting layout in place, and must come before the column criterion is read below.
  if (!search.BuildGroups()) {
    RefuseParameters("The long column groups do not fit the replicates");
    return;
  }
  // Exchanges within columns never change the column counts: a second stage
  // whose columns miss their contiguity bound can never reach it.
  if (copied && groups.columns &&
      !(search.ColumnCriterion() < search.ColumnBound() + orv::kGroupBoundTolerance)) {
    RefuseParameters("The columns of the first stage are not at their contiguity bound");
    return;
  }

  Run run(*this, search);
  run.N = orv::ReplicateInterchangeCount(z.v, z.r);
  run.best.boundRC = bounds.rowColumn;
  // Uses the same weights as W in AcceptBestDesign, column, row-column and row, so that W can be
  // compared with it directly.
  run.best.boundW = z.WC * bounds.columns + z.WRC * bounds.rowColumn + z.WR * bounds.rows;
  if (groups.nested) run.best.bestNested = search.NestedCriterion();

  if (groups.columns || groups.rows) {
    orv::LatinizeOptions options;
    options.pairs = run.N;
    options.restartStep = -1;
    options.ratioForm = true;
    search.StartWalk();
    // Reaching the bounds leaves the window running; a Stop, a close or the
    // time limit, even in the step that reached them, ends the stage.
    const bool atBounds = orv::LatinizeGroups(run.window, search, options);
    if (!atBounds || !m_bRunning) {
      run.window.SetStatus("Stopped");
      return;
    }
  }
  orv::WorkPoll poll = orv::WindowWorkPoll(*this);
  // Comes after the pre-search, which exchanges treatments, so the strata are built from the
  // design the descent will start with.
  if (!search.BuildStrata(&poll)) return;
  // The starting design may already qualify. Recording it here means a result exists even if the
  // descent finds nothing better, and the search is skipped if it proves optimal.
  if (search.AtBounds()) AcceptBestDesign(run);
  if (m_bOptimumFound) return;
  // Within columns of one plot there is nothing to exchange.
  if (z.withinColumn && z.k < 2) return;
  Search(run);
}

void CRESCONTROWCOLRunDialog::Search(Run& run) {
  orv::ResolvableRowColumnSearch& search = run.search;
  // The value passed to the callback is ignored, because AcceptBestDesign works out the exact
  // efficiency factors itself.
  orv::ResolvableRowColumnMoves moves(search, [this, &run](double) { AcceptBestDesign(run); });
  orv::DescentOptions descent = orv::DescentOptionsFor(kKind, run.N);
  descent.restartStep = -1;
  descent.fallbacksWhenStopped = false;
  // Started again here, so the descent begins at the same pair whether or not the pre-search ran.
  search.StartWalk();
  const orv::DescentResult descended =
      orv::RunInterchangeDescent(run.window, moves, descent, search.Objective());
  // Offers the design the descent ended on for recording, unless the run was stopped.
  if (m_bRunning && search.AtBounds()) AcceptBestDesign(run);
  if (!m_bRunning || m_bOptimumFound) return;

  // Annealing is set up from the descent's result and carries on from its final value, so the two
  // cannot be reordered.
  orv::AnnealingOptions annealing = orv::AnnealingOptionsFor(kKind, descended, run.N);
  const orv::SearchValues& values = orv::ValuesOf(kKind);
  annealing.trials = orv::AnnealingTrialCount(values.P, run.N, values.trialCap, true);
  annealing.record = orv::RecordRule::kTieWithBest;
  // The moves must receive dmin before the first annealing trial.
  moves.BeginAnnealing(annealing.dmin);
  orv::RunInterchangeAnnealing(run.window, moves, annealing, descended.value);
}

void CRESCONTROWCOLRunDialog::AcceptBestDesign(Run& run) {
  orv::ResolvableRowColumnSearch& search = run.search;
  const orv::ResolvableRowColumnSizes& z = search.sizes();
  const bool nested = search.groups().nested;
  const double nestedValue = search.NestedCriterion();
  orv::RowColumnRecord& best = run.best;
  const bool nestedTie = best.NestedTie(nested, nestedValue);
  // A sweep of a large design takes long: Stop and the time limit end it,
  // and the design is then not recorded.
  orv::WorkPoll poll = orv::WindowWorkPoll(*this);
  const double E0 = search.Efficiency(1.0, 1.0, &poll);
  // E0 acts as a filter: the two further sweeps are made only for a design that can still win on
  // E0 or on a nested tie.
  if (poll.Stopped() || !best.Candidate(E0, nestedTie)) return;
  // The arguments select the stratum: (1, 1) gave the row-column factor, (1, 0) gives the row
  // factor and (0, 1) the column factor, matching their weights in W.
  const double E2 = search.Efficiency(1.0, 0.0, &poll);
  const double E1 = search.Efficiency(0.0, 1.0, &poll);
  // Tested before Take, so a value from an interrupted sweep never enters the best record.
  if (poll.Stopped()) return;
  const double W = z.WRC * E0 + z.WC * E1 + z.WR * E2;
  if (!best.Take(E0, W, nested, nestedValue, nestedTie)) return;
  // Both callbacks read the search's current design and criteria, so no exchange may be made
  // between the sweeps above and this call.
  orv::RecordBestDesign(
      run.window, E0, best.boundRC, [this, &search] { StoreDesign(search); },
      [&search, E0, E1, E2] {
        orv::WriteRowColumnEfficiencies(E0, E1, E2);
        for (int j = 0; j < 3; ++j) g_DesignResults.StratumCriteria[j] = search.Criteria()[j];
      },
      best.AtBound(W, nested));
}

void CRESCONTROWCOLRunDialog::StoreDesign(orv::ResolvableRowColumnSearch& search) {
  const orv::ResolvableRowColumnSizes& z = search.sizes();
  // The order replicates, rows, columns is the one CopyStageOneDesign loads with.
  orv::StoreOutputDesign(search.Design(), z.r, z.k, z.s);
}
