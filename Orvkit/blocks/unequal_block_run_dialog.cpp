#include "blocks/unequal_block_run_dialog.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "blocks/resolvable_run.h"
#include "blocks/resolvable_search.h"
#include "frame/run_window_services.h"
#include "frame/search_values.h"
#include "frame/shared_globals.h"
#include "frame/upper_bounds.h"
#include "platform/message_box.h"
#include "platform/run_window_ids.h"
#include "platform/runtime_random.h"

struct CRESUNEQUALBLOCKRunDialog::Run {
  Run(CRunDialog& dialog, const orv::ResolvableSizes& sizes, const orv::ResolvableGroups& groups)
      : window(dialog), search(sizes, groups) {}
  orv::RunDialogSearchWindow window;
  orv::ResolvableSearch search;
  double bound = 0.0;
  double minimum = 999999.0;  // Cmin: 999999 without contiguous groups
  double bestE = 0.0;
  double bestN = 999999.0;
};

CRESUNEQUALBLOCKRunDialog::CRESUNEQUALBLOCKRunDialog(void* parent) : CRunDialog(parent) {}

int CRESUNEQUALBLOCKRunDialog::OnInitDialog() {
  CRunDialog::OnInitDialog();
  SetTitle("Unequal Block");
  return 1;
}

void CRESUNEQUALBLOCKRunDialog::SetTitle(const char* kind) {
  char title[128];
  std::snprintf(title, sizeof title, "%s design [%d,%d,%d]", kind, m_DesignParameters.NumberTreatments,
                m_DesignParameters.BlockSize, m_DesignParameters.Replicates);
  SetWindowText(title);
}

void CRESUNEQUALBLOCKRunDialog::RunDesign() {
  DesignParameters& p = m_DesignParameters;
  const orv::ResolvableSizes sizes = orv::ResolvableSizesOf(p.NumberTreatments, p.BlockSize, p.Replicates);
  // Blocks of k and k - 1 real plots only: b' (k - 1) < v, checked by the
  // validation too.
  if (!sizes.unequal || sizes.k < 2 || sizes.r < 1 ||
      static_cast<int64_t>(sizes.b) * (sizes.k - 1) >= sizes.v) {
    GatedMessageBox("These sizes give no resolvable design with blocks of two sizes", "Error", MB_ICONHAND);
    StopSearch();
    return;
  }
  p.BlocksPerReplicate = sizes.b;
  g_PlotsPerReplicate = sizes.P;
  SetTitle("Unequal block");
  g_ConcurrenceTableSize = std::min(p.Replicates + 1, kMaxConcurrenceClasses);

  orv::ResolvableGroups groups;
  std::string reason;
  if (!orv::ResolvableGroupsOf(p, &groups, &reason)) {
    GatedMessageBox(reason.c_str(), "Error", MB_ICONHAND);
    StopSearch();
    return;
  }

  orv::Srand(static_cast<uint32_t>(p.Seed_annealing));
  const int64_t N = orv::InterchangeCount(sizes);
  Run run(*this, sizes, groups);
  if (groups.contiguous) run.minimum = orv::ContiguityMinimum(sizes.P, sizes.k, sizes.b, groups.c, groups.longSizes);

  run.bound = orv::UnequalBlockUpperBound(sizes.v, sizes.k, sizes.r);
  g_DesignResults.UpperBounds[0] = run.bound;
  m_nProgressLines = 0;
  ShowUpperBound(run.bound);

  orv::ResolvableSearch& search = run.search;
  search.RandomStart();
  if (!search.BuildGroups()) {
    GatedMessageBox("The long column groups do not fit the replicates", "Error", MB_ICONHAND);
    StopSearch();
    return;
  }
  if (!MakeConnected(search)) return;
  if (groups.nested) run.bestN = search.Nesting();

  // The connected start is recorded even when poor (bestE starts at 0).
  if (search.Contiguity() < run.minimum + orv::kContiguityTolerance) AcceptBestDesign(run);
  if (m_bOptimumFound) return;

  orv::ResolvableMoves moves(search, [this, &run] {
    if (!(run.search.Contiguity() < run.minimum + orv::kContiguityTolerance)) return false;
    AcceptBestDesign(run);
    return true;
  });
  const orv::DescentOptions descent = orv::DescentOptionsFor(orv::SearchKind::kUnequalBlock, N);
  const orv::DescentResult descended = orv::RunInterchangeDescent(run.window, moves, descent, search.Total());
  if (!m_bRunning || m_bOptimumFound) return;

  // Records are offered against the descent's final total, which stays the
  // reference: the record-best step itself decides by E (and N).
  orv::AnnealingOptions annealing = orv::AnnealingOptionsFor(orv::SearchKind::kUnequalBlock, descended, N);
  annealing.record = orv::RecordRule::kTieWithBest;
  annealing.referenceFollowsRecord = false;
  orv::RunInterchangeAnnealing(run.window, moves, annealing, descended.value);
}

bool CRESUNEQUALBLOCKRunDialog::MakeConnected(orv::ResolvableSearch& search) {
  const orv::ResolvableSizes& s = search.sizes();
  for (;;) {
    for (int i = 0; i < s.v; ++i) search.RandomInterchange();
    if (orv::DesignConnected(s.v, s.k, s.b, s.r, search.Design())) {
      bool outOfMemory = false;
      if (search.Invert(&outOfMemory)) return true;
      if (outOfMemory) {
        ReportOutOfMemory();
        return false;
      }
    }
    // A start that connects only slowly must still let Stop, closing and
    // the time limit through.
    PumpMessages();
    StopAtTimeLimit();
    if (!m_bRunning) {
      SetDlgItemText(orv::IDC_STATUS, "Stopped");
      return false;
    }
  }
}

void CRESUNEQUALBLOCKRunDialog::AcceptBestDesign(Run& run) {
  orv::ResolvableSearch& search = run.search;
  const double E = search.Efficiency();
  const bool nested = search.groups().nested;
  const double N = search.Nesting();
  if (!(E > run.bestE + 1e-7) && !(nested && N < run.bestN + 1e-7)) return;
  run.bestE = E;
  if (nested && run.bestN > N) run.bestN = N;
  g_DesignResults.EfficiencyFactors[0] = E;
  orv::RecordBestDesign(run.window, E, run.bound, [&search] { orv::StoreResolvableDesign(search); },
                        !nested);
}
