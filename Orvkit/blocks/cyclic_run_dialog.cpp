/*
 * Runs the search for a cyclic block design in its window and records the best design found.
 * RunDesign turns the request into the sizes to search, possibly those of the dual, seeds the
 * generator, and takes a random start through descent and then annealing. Improvements reach
 * AcceptBestDesign, first from StartAnnealing and then through the callback of the moves.
 * Efficiencies are compared as searched, but the bound and the recorded figures are those of the
 * requested design. Results go to the shared globals.
 */
#include "blocks/cyclic_run_dialog.h"

#include <algorithm>
#include <functional>

#include "frame/search/interchange_search.h"
#include "frame/state/output_design.h"
#include "frame/window/run_window_services.h"
#include "frame/search/search_values.h"
#include "frame/state/shared_globals.h"
#include "frame/numeric/upper_bounds.h"
#include "platform/fatal_exit.h"
#include "platform/run_window_ids.h"
#include "platform/runtime_random.h"
#include "frame/search/search_tolerance.h"

namespace {

// Concurrence classes: up to k^2 when the dual is searched, else r^2.
int CyclicConcurrenceTableSize(const DesignParameters& p) {
  // This test has to agree with the choice TransposeToDual makes in RunDesign, because the table
  // counts concurrences of the design that is searched. For (21, 6, 2) that is the dual with 6
  // replications, so the block size sets the number of classes.
  return ConcurrenceTableSizeFor((p.Replications < p.BlockSize && p.BlocksPerReplicate > 1)
                                     ? p.BlockSize
                                     : p.Replications);
}

}  // namespace

// State of a single run, held on the stack of RunDesign. The callbacks refer to it, so it must
// outlive the search calls.
struct COrvAnnRunDialog::Run {
  explicit Run(CRunDialog& dialog) : window(dialog) {}
  orv::RunDialogSearchWindow window;
  orv::CyclicSearch search;
  bool dual = false;
  // Bound of the requested design, already converted when the dual is searched.
  double bound = 0.0;
  double bestEfficiency = 0.0;  // as searched (the dual's when dual)
};

void COrvAnnRunDialog::ShowTitle() { SetCyclicTitle(m_DesignParameters.Replicates); }

void COrvAnnRunDialog::SetCyclicTitle(int replications) {
  SetDesignTitle("Cyclic", m_DesignParameters.NumberTreatments, m_DesignParameters.BlockSize, replications);
}

void COrvAnnRunDialog::RunDesign() {
  DesignParameters& p = m_DesignParameters;
  p.DesignType = 0;
  if (p.TwoStage) SetDlgItemText(orv::IDC_STOP, "Stage 2");
  SetCyclicTitle(p.Replications);
  g_ConcurrenceTableSize = CyclicConcurrenceTableSize(p);

  // The swap works on copies, so m_DesignParameters keeps the request as it was made for the title
  // and the output.
  int v = p.NumberTreatments, k = p.BlockSize, r = p.Replications, dual = 0;
  orv::TransposeToDual(p.BlocksPerReplicate, &v, &k, &r, &dual);
  g_DualDesign = dual;
  // Seeding comes before the random start, so that the same seed leads to the same design.
  orv::Srand(static_cast<uint32_t>(p.Seed_annealing));

  Run run(*this);
  run.dual = dual != 0;
  switch (run.search.Start(v, k, r)) {
    case orv::CyclicSearch::StartResult::kStarted:
      break;
    case orv::CyclicSearch::StartResult::kNoDesign:
      RefuseParameters("No cyclic design exists");
      return;
    case orv::CyclicSearch::StartResult::kSizesWrong:
      GatedMessageBox("Initial blocks wrong. Contact supplier", "Error", MB_ICONHAND);
      orv::FatalExit(1, "Initial blocks wrong. Contact supplier", "Error");
  }
  run.search.RandomStart();

  const int64_t moves = run.search.MoveCount();
  if (moves == 0) {
    // Every pool is empty (k a multiple of v): the one possible design.
    StartAnnealing(run);
    // There is nothing to descend or anneal, so a run that recording has not already ended is
    // stopped here.
    if (m_bRunning) StopSearch();
    return;
  }

  // The callback fires with the search at its current design, so the efficiency is read at that
  // moment.
  orv::CyclicMoves cyclicMoves(run.search,
                          [this, &run] { AcceptBestDesign(run, run.search.Efficiency()); });

  // The values of this search from the table, with its own rules: the
  // smallest gain only takes gains above its fallback 0.01, the descent
  // records nothing, and the annealing records ties with the best deviation.
  const orv::SearchValues& values = orv::ValuesOf(orv::SearchKind::kCyclic);
  orv::DescentOptions descent = orv::DescentOptionsFor(orv::SearchKind::kCyclic, moves);
  descent.smallestGainFloor = values.fallbackSmallest;
  descent.recordBest = false;
  orv::DescentResult descended =
      orv::RunInterchangeDescent(run.window, cyclicMoves, descent, run.search.Deviation());
  // Crossed gains are put right before the annealing options are derived from them.
  if (descended.smallest > descended.largest) descended.smallest = values.fallbackSmallest;

  // The first record is made here, also when the window stopped during the
  // descent (nothing is stored then).
  StartAnnealing(run);

  orv::AnnealingOptions annealing =
      orv::AnnealingOptionsFor(orv::SearchKind::kCyclic, descended, moves);
  annealing.record = orv::RecordRule::kTieWithBest;
  // Annealing goes on from the blocks and the deviation at which the descent ended.
  orv::RunInterchangeAnnealing(run.window, cyclicMoves, annealing, descended.value);
}

// Sets the bound and makes the first record; the annealing itself is run by the caller. The bound
// must be ready before AcceptBestDesign, which passes it on. For the dual (7, 2, 6) with 21
// blocks, 7/12 is converted to 14/17.
void COrvAnnRunDialog::StartAnnealing(Run& run) {
  orv::CyclicSearch& s = run.search;
  const int v = s.v(), b = s.Blocks();
  orv::BoundRequest request;  // a non-resolvable block design
  request.v = v;
  request.k = s.k();
  request.c = b;
  request.r = s.r();
  run.bound = orv::EfficiencyUpperBound(request);
  if (run.dual) run.bound = orv::DualToDesignEfficiency(v, b, run.bound);
  g_DesignResults.UpperBounds[0] = run.bound;
  ShowUpperBound(run.bound);
  AcceptBestDesign(run, s.Efficiency());
}

void COrvAnnRunDialog::AcceptBestDesign(Run& run, double efficiency) {
  // Both sides are efficiencies as searched. As the best starts at 0, a disconnected design is not
  // recorded, and the negated test also turns away a NaN.
  if (!(efficiency > run.bestEfficiency + orv::kSearchTolerance)) return;
  orv::CyclicSearch& s = run.search;
  // Must come before the recording, whose callback develops the blocks kept here.
  s.KeepBest();
  const double design =
      run.dual ? orv::DualToDesignEfficiency(s.v(), s.Blocks(), efficiency) : efficiency;
  run.bestEfficiency = efficiency;
  orv::RecordBestDesign(
      run.window, design, run.bound, [this, &run] { DevelopInitialBlocks(run.search, run.dual); },
      [this, &s, design] {
        g_DesignResults.EfficiencyFactors[0] = design;
        SaveConcurrenceTable(s);
      });
}

void COrvAnnRunDialog::SaveConcurrenceTable(const orv::CyclicSearch& search) {
  // Limits the size to the row length, since it bounds the writes to both rows.
  const int size = std::min(std::max(g_ConcurrenceTableSize, 0), kMaxConcurrenceClasses);
  std::fill_n(g_DesignResults.ConcurrenceCounts[0], size, 0);
  orv::CyclicConcurrenceFrequencies(search.v(), search.LagCounts(), size,
                                    g_DesignResults.ConcurrenceCounts[1]);
}

void COrvAnnRunDialog::DevelopInitialBlocks(orv::CyclicSearch& search, bool dual) {
  orv::IntRows design = search.DevelopBest(dual);
  if (m_bRunning) orv::StoreOutputRows(design);
}
