#include "blocks/resolvable_block_run_dialog.h"

#include <algorithm>
#include <string>

#include "blocks/resolvable_run.h"
#include "blocks/resolvable_search.h"
#include "frame/window/run_window_services.h"
#include "frame/search/search_values.h"
#include "frame/state/shared_globals.h"
#include "frame/numeric/upper_bounds.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/run_window_ids.h"
#include "platform/runtime_random.h"
#include "frame/search/search_tolerance.h"

namespace {

// Seconds without a connected design before the user is asked.
constexpr int kConnectQuestionSeconds = 20;

}  // namespace

void CRESBLOCKdlg::ShowTitle() { SetTitle(); }

void CRESBLOCKdlg::SetTitle() {
  SetDesignTitle("Block", m_DesignParameters.NumberTreatments, m_DesignParameters.BlockSize,
                 m_DesignParameters.Replicates);
}

void CRESBLOCKdlg::RunDesign() {
  DesignParameters& p = m_DesignParameters;
  g_ConcurrenceTableSize = ReplicateConcurrenceTableSize(p.Replicates);
  if (p.TwoStage) SetDlgItemText(orv::IDC_STOP, "Stage 2");
  SetTitle();

  const orv::ResolvableSizes sizes = orv::ResolvableSizesOf(p.NumberTreatments, p.BlockSize, p.Replicates);
  if (sizes.unequal || sizes.r < 2 || sizes.b < 1) {
    RefuseParameters("A resolvable block design needs v = k b and at least two replicates");
    return;
  }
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
  record.tiesRecorded = true;
  // At the bound this window ends without the "Optimum design found" message.
  orv::SilentOptimumSearchWindow window(*this);
  if (groups.contiguous) record.minimum = orv::ContiguityMinimum(sizes.v, sizes.k, sizes.b, groups.c, groups.longSizes);

  orv::BoundRequest q;
  q.v = sizes.v;
  q.k = sizes.k;
  q.c = sizes.b;
  q.r = sizes.r;
  q.resolvable = true;
  q.latinA = p.Contiguous_by_columns != 0;
  q.latinB = p.Contiguous_by_rows != 0;
  q.g = groups.c;
  q.gflag = static_cast<int>(groups.longSizes.size());
  record.bound = orv::EfficiencyUpperBound(q);
  g_DesignResults.UpperBounds[0] = record.bound;
  m_nProgressLines = 0;
  ShowUpperBound(record.bound);
  if (groups.contiguous &&
      (!(record.bound > orv::kSearchTolerance) || orv::LatinizedDesignsDisconnected(sizes.b, groups.c, groups.longSizes))) {
    // Every latinized design of these sizes is disconnected.
    RefuseParameters("No connected design has these latinized groups");
    return;
  }

  if (!orv::StartLayoutOrStop(*this, search)) return;
  // The pre-search ends at the contiguity minimum, or with the window
  // (Stop, close, time limit): then no design.
  if (groups.contiguous && !orv::RunLatinizePreSearch(window, search, record.minimum)) {
    SetDlgItemText(orv::IDC_STATUS, "Stopped");
    return;
  }
  if (!MakeConnected(search)) return;

  // The reference for the annealing's records moves to every design handed
  // to the record-best step.
  orv::RunResolvableInterchanges(window, search, record, orv::SearchKind::kResolvableBlock, orv::RecordRule::kBelowBest, true);
  if (m_bRunning) StopSearch();
}

bool CRESBLOCKdlg::MakeConnected(orv::ResolvableSearch& search) {
  int32_t t0 = orv::NowSeconds();
  m_bCloseRequested = 0;
  for (;;) {
    bool outOfMemory = false;
    if (search.InvertIfConnected(&outOfMemory)) return true;
    if (outOfMemory) {
      ReportOutOfMemory();
      return false;
    }
    if (m_bCloseRequested || !m_bRunning) break;
    search.RandomInterchange();
    PumpMessages();
    StopAtTimeLimit();
    if (!m_bRunning || m_bCloseRequested) break;
    if (orv::ElapsedSeconds(t0, orv::NowSeconds()) > kConnectQuestionSeconds) {
      if (GatedMessageBox("Continue? ", "Cannot find a connected design", MB_YESNO) == IDYES) {
        t0 = orv::NowSeconds();
      } else {
        StopSearch();
        m_bCloseRequested = 1;
      }
    }
  }
  SetDlgItemText(orv::IDC_STATUS, "Stopped");
  return false;
}
