#include "blocks/nonres_block_run_dialog.h"

#include <algorithm>

#include "blocks/nonres_block_search.h"
#include "blocks/stored_designs.h"
#include "frame/search/interchange_search.h"
#include "frame/state/output_design.h"
#include "frame/window/run_window_services.h"
#include "frame/search/search_values.h"
#include "frame/state/shared_globals.h"
#include "frame/numeric/upper_bounds.h"
#include "platform/message_box.h"
#include "platform/run_window_ids.h"
#include "platform/runtime_random.h"
#include "frame/search/search_tolerance.h"

namespace {
// Seconds of the connected-start loop between two "Continue? " questions.

orv::NonResBlockSizes SizesOf(const DesignParameters& p) {
  orv::NonResBlockSizes sizes;
  sizes.v = p.NumberTreatments;
  sizes.k = p.BlockSize;
  sizes.b = p.BlocksPerReplicate;
  sizes.r = p.Replications;
  if (p.Nested) {
    const int groups = std::clamp(p.NumberOfNestedGroups, 1, MAXG);
    sizes.groupSizes.assign(p.NestedGroupSizes, p.NestedGroupSizes + groups);
  }
  sizes.nestedWeight = g_NestedWeight;
  return sizes;
}

}  // namespace

struct CNONRESBLOCKRunDialog::Run {
  Run(CRunDialog& dialog, orv::NonResBlockSearch& s) : window(dialog), search(s) {}
  // At the bound this window ends at once, without "Optimum design found".
  orv::SilentOptimumSearchWindow window;
  orv::NonResBlockSearch& search;
  double bound = 0.0;
  double bestEfficiency = 0.0;
  double bestW = orv::kNoLevelRecord;
};

void CNONRESBLOCKRunDialog::ShowTitle() { SetBlockTitle(m_DesignParameters.Replicates); }

void CNONRESBLOCKRunDialog::SetBlockTitle(int replications) {
  SetDesignTitle("Block", m_DesignParameters.NumberTreatments, m_DesignParameters.BlockSize, replications);
}

void CNONRESBLOCKRunDialog::RunDesign() {
  const DesignParameters& p = m_DesignParameters;
  g_ConcurrenceTableSize = ConcurrenceTableSizeFor(p.Replications);
  if (p.TwoStage) SetDlgItemText(orv::IDC_STOP, "Stage 2");
  SetBlockTitle(p.Replications);
  GenerateDesign();
}

void CNONRESBLOCKRunDialog::GenerateDesign() {
  const orv::NonResBlockSizes sizes = SizesOf(m_DesignParameters);
  const int v = sizes.v, k = sizes.k, b = sizes.b, r = sizes.r;
  // Every table is counted before any is allocated: the blocks x blocks
  // products too, which outgrow the v x v ones when there are many blocks.
  if (v < 2 || k < 1 || b < 1 || r < 1) {
    ReportOutOfMemory();
    return;
  }
  if (const TableNeed need = orv::NonResBlockSearch::TablesFit(sizes); !need) {
    ReportOutOfMemory(need);
    return;
  }
  // The tables, the start's inverse and the products after it ask the
  // window every few milliseconds of work: a Stop or the time limit ends the
  // stage in them, without a design.
  orv::WorkPoll fillPoll = orv::WindowWorkPoll(*this);
  orv::NonResBlockSearch search(sizes, &fillPoll);
  if (!search.Built()) return;
  orv::Srand(static_cast<uint32_t>(m_DesignParameters.Seed_annealing));
  const int64_t N = search.PlotPairs();

  Run run(*this, search);
  orv::BoundRequest request;  // a non-resolvable block design
  request.v = v;
  request.k = k;
  request.c = b;
  request.r = r;
  run.bound = orv::EfficiencyUpperBound(request);
  g_DesignResults.UpperBounds[0] = run.bound;
  m_nProgressLines = 0;
  ShowUpperBound(run.bound);

  if (!orv::LookupStoredDesign(v, k, r, search.Design())) {
    orv::RandomPermutationLayout(*this, v, k, b, search.Design());
  }
  if (!m_bRunning) return;
  search.BuildInformationMatrix();
  // A disconnected start is singular: it is not inverted.
  const bool singular =
      !search.Connected() || orv::InformationInverse(*this, v, search.Inverse()) != 0;
  // A start that stays disconnected ends the stage without a design: no
  // efficiency is computed from a singular matrix. So does a Stop or the
  // time limit during the inverse or the products after it.
  if (!m_bRunning || (singular && !ConnectStartDesign(search))) return;
  orv::WorkPoll poll = orv::WindowWorkPoll(*this);
  if (!search.Start(&poll)) return;
  AcceptBestDesign(run);
  if (m_bOptimumFound || !m_bRunning || !search.HasMoves()) return;

  orv::NonResBlockMoves moves(search, [this, &run] { AcceptBestDesign(run); });
  search.StartDescentWalk();
  const orv::DescentOptions descent =
      orv::DescentOptionsFor(orv::SearchKind::kNonResolvableBlock, N);
  const orv::DescentResult descended =
      orv::RunInterchangeDescent(run.window, moves, descent, search.Objective());
  if (!m_bRunning || m_bOptimumFound) return;

  // This search records ties with the best objective too.
  orv::AnnealingOptions annealing =
      orv::AnnealingOptionsFor(orv::SearchKind::kNonResolvableBlock, descended, N);
  annealing.record = orv::RecordRule::kTieWithBest;
  orv::RunAnnealingOver(run.window, moves, annealing, descended.value);
}

bool CNONRESBLOCKRunDialog::ConnectStartDesign(orv::NonResBlockSearch& search) {
  const int v = search.Sizes().v;
  return orv::ConnectByRandomMoves(
      *this,
      [&search] {
        search.RandomInterchange();
        return true;
      },
      [this, &search, v] {
        // Only a connected design is worth its O(v^3) inverse.
        if (!search.Connected()) return false;
        search.RebuildInformationMatrix();
        return orv::InformationInverse(*this, v, search.Inverse()) == 0;
      },
      true);
}

void CNONRESBLOCKRunDialog::AcceptBestDesign(Run& run) {
  orv::NonResBlockSearch& s = run.search;
  const bool nested = s.Nested();
  const double efficiency = s.Efficiency(), W = s.W();
  if (!(efficiency > run.bestEfficiency + orv::kSearchTolerance || (nested && W < run.bestW + orv::kSearchTolerance))) {
    return;
  }
  run.bestEfficiency = efficiency;
  // A nested design is recorded for its group balance too, never as optimal.
  if (nested && W < run.bestW) run.bestW = W;
  orv::RecordBestDesign(
      run.window, efficiency, run.bound, [this, &s] { StoreDesign(s); },
      [efficiency] { g_DesignResults.EfficiencyFactors[0] = efficiency; }, !nested);
}

void CNONRESBLOCKRunDialog::StoreDesign(orv::NonResBlockSearch& search) {
  const orv::NonResBlockSizes& sizes = search.Sizes();
  int** design = search.Design();
  orv::StoreOutputDesign(&design, 1, sizes.k, sizes.b);
}
