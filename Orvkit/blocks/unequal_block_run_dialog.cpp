#include "blocks/unequal_block_run_dialog.h"

#include <algorithm>
#include <string>

#include "blocks/resolvable_run.h"
#include "blocks/resolvable_search.h"
#include "frame/window/run_window_services.h"
#include "frame/search/search_values.h"
#include "frame/state/shared_globals.h"
#include "frame/numeric/upper_bounds.h"
#include "platform/message_box.h"
#include "platform/run_window_ids.h"
#include "platform/runtime_random.h"

void CRESUNEQUALBLOCKRunDialog::ShowTitle() { SetTitle("Unequal Block"); }

void CRESUNEQUALBLOCKRunDialog::SetTitle(const char* kind) {
  SetDesignTitle(kind, m_DesignParameters.NumberTreatments, m_DesignParameters.BlockSize,
                 m_DesignParameters.Replicates);
}

void CRESUNEQUALBLOCKRunDialog::RunDesign() {
  DesignParameters& p = m_DesignParameters;
  const orv::ResolvableSizes sizes = orv::ResolvableSizesOf(p.NumberTreatments, p.BlockSize, p.Replicates);
  // Blocks of k and k - 1 real plots only: b' (k - 1) < v, checked by the
  // validation too.
  if (!sizes.unequal || sizes.k < 2 || sizes.r < 1 ||
      static_cast<int64_t>(sizes.b) * (sizes.k - 1) >= sizes.v) {
    RefuseParameters("These sizes give no resolvable design with blocks of two sizes");
    return;
  }
  p.BlocksPerReplicate = sizes.b;
  g_PlotsPerReplicate = sizes.P;
  SetTitle("Unequal block");
  g_ConcurrenceTableSize = ReplicateConcurrenceTableSize(p.Replicates);

  orv::ResolvableGroups groups;
  if (!orv::ResolvableGroupsOrStop(*this, &groups)) return;

  // Every table is counted before any is allocated.
  if (const TableNeed need = orv::ResolvableSearch::TablesFit(sizes); !need) {
    ReportOutOfMemory(need);
    return;
  }
  orv::Srand(static_cast<uint32_t>(p.Seed_annealing));
  orv::ResolvableSearch search(sizes, groups);
  // Stop and the time limit reach the inverse and the square of A.
  orv::WorkPoll poll = orv::WindowWorkPoll(*this);
  search.SetWorkPoll(&poll);
  orv::ResolvableRecord record;
  orv::RunDialogSearchWindow window(*this);

  record.bound = orv::UnequalBlockUpperBound(sizes.v, sizes.k, sizes.r);
  g_DesignResults.UpperBounds[0] = record.bound;
  m_nProgressLines = 0;
  ShowUpperBound(record.bound);

  if (!orv::StartLayoutOrStop(*this, search)) return;
  // The fillers never move, and the short blocks step on one block from
  // replicate to replicate whatever the long groups: the least criterion
  // counts them where they stand (with replicate groups they can crowd into
  // one contiguous group, and the even spread of every code is then out of
  // reach).
  if (groups.contiguous) record.minimum = orv::FixedFillerContiguityMinimum(sizes.v, search.ContiguousCounts());
  if (!MakeConnected(search)) return;

  // The connected start is recorded even when poor (bestE starts at 0).
  // Records are offered against the descent's final total, which stays the
  // reference: the record-best step itself decides by E (and N).
  orv::RunResolvableInterchanges(window, search, record, orv::SearchKind::kUnequalBlock, orv::RecordRule::kTieWithBest, false);
  if (m_bRunning) StopSearch();
}

bool CRESUNEQUALBLOCKRunDialog::MakeConnected(orv::ResolvableSearch& search) {
  const orv::ResolvableSizes& s = search.sizes();
  for (;;) {
    for (int i = 0; i < s.v; ++i) search.RandomInterchange();
    bool outOfMemory = false;
    if (search.InvertIfConnected(&outOfMemory)) return true;
    if (outOfMemory) {
      ReportOutOfMemory();
      return false;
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
