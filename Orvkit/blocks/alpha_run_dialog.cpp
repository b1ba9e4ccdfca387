#include "blocks/alpha_run_dialog.h"

#include <algorithm>
#include <new>
#include <vector>

#include "blocks/alpha_design.h"
#include "blocks/alpha_search.h"
#include "frame/numeric/count_services.h"
#include "frame/search/interchange_search.h"
#include "frame/state/output_design.h"
#include "frame/records/row_tables.h"
#include "frame/window/run_window_services.h"
#include "frame/search/search_values.h"
#include "frame/state/shared_globals.h"
#include "frame/numeric/upper_bounds.h"
#include "platform/message_box.h"
#include "platform/run_window_ids.h"
#include "platform/runtime_random.h"
#include "frame/search/search_tolerance.h"

namespace {

// The search's tables fit the library's cap: the pair-difference counts and
// the array (ints); the frequency tables, the stored inverses of every
// frequency and the update factors (doubles).
TableNeed WorkTablesFit(const orv::AlphaSizes& z) {
  const uint64_t r = static_cast<uint64_t>(z.r), s = static_cast<uint64_t>(z.s);
  uint64_t rows = 0;
  for (int R : z.groupRows) rows += static_cast<uint64_t>(R);
  const uint64_t ints = r * (r - 1) / 2 * s + rows * static_cast<uint64_t>(z.k);
  const uint64_t doubles = 2 * s * s + 2 * s * r * r + 8 * s * r;
  return FirstUnfitting({OneTableNeed(ints, sizeof(int)), OneTableNeed(doubles, sizeof(double))});
}

// Moves of the search: k r R' exchanges with contiguity (R' all rows of
// the groups), else k r s value changes.
int64_t MoveCount(const orv::AlphaSizes& z) {
  int64_t rows = z.s;
  if (z.contiguous) {
    rows = 0;
    for (int R : z.groupRows) rows += R;
  }
  return static_cast<int64_t>(z.k) * z.r * rows;
}

// The resolvable bound, refined for latinized columns (one replicate group).
double AlphaUpperBound(const orv::AlphaSizes& z) {
  // One block per replicate: every design is orthogonal.
  if (z.s == 1) return 1.0;
  orv::BoundRequest request;
  request.v = z.Treatments();
  request.k = z.k;
  request.c = z.s;
  request.r = z.r;
  request.resolvable = true;
  request.latinA = z.contiguous;
  request.block = true;
  request.g = 1;
  request.gflag = z.Groups();
  return orv::EfficiencyUpperBound(request);
}

}  // namespace

struct CRESALPHABLOCKRunDialog::Run : orv::OwnedSearchRun<orv::AlphaSearch> {
  using OwnedSearchRun::OwnedSearchRun;
};

void CRESALPHABLOCKRunDialog::ShowTitle() { SetAlphaTitle(m_DesignParameters.NumberTreatments); }

void CRESALPHABLOCKRunDialog::SetAlphaTitle(int v) {
  SetDesignTitle("Alpha", v, m_DesignParameters.BlockSize, m_DesignParameters.Replicates);
}

void CRESALPHABLOCKRunDialog::RunDesign() {
  DesignParameters& p = m_DesignParameters;
  p.DesignType = 0;
  if (p.TwoStage) SetDlgItemText(orv::IDC_STOP, "Stage 2");
  // A pair of treatments meets at most once per replicate.
  g_ConcurrenceTableSize = ReplicateConcurrenceTableSize(p.Replicates);

  const int k = p.BlockSize;
  int v = p.NumberTreatments;
  g_DesignCut = 0;
  if (k > 0 && v % k != 0) {
    // Searched with fillers v .. v' - 1, cut by the design writer.
    g_DesignCut = 1;
    v = (v / k + 1) * k;
    g_PlotsPerReplicate = v;
  }
  if (k > 0) p.BlocksPerReplicate = v / k;
  std::vector<int> groups;
  if (!p.Contiguous_by_columns) {
    p.LongColumnGroupSizes[0] = p.Replicates;
  } else if (p.NumberOfLongColumnGroups >= 1 && p.NumberOfLongColumnGroups <= MAXL) {
    groups.assign(p.LongColumnGroupSizes, p.LongColumnGroupSizes + p.NumberOfLongColumnGroups);
  }
  SetAlphaTitle(v);

  orv::AlphaSizes sizes;
  const char* error = nullptr;
  if (!orv::AlphaSizesOf(k, p.BlocksPerReplicate, p.Replicates, p.Contiguous_by_columns != 0,
                         p.NumberOfContiguousColumns, groups, &sizes, &error)) {
    // The parameter check admits no such sizes; a direct call may.
    RefuseParameters(error);
    return;
  }
  if (const TableNeed need = WorkTablesFit(sizes); !need) {
    ReportOutOfMemory(need);
    return;
  }
  try {
    Run run(*this, sizes);
    Search(run);
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
    return;
  }
  if (m_bDesignFound) SaveConcurrenceTable(v, k, sizes.s, sizes.r);
}

void CRESALPHABLOCKRunDialog::Search(Run& run) {
  const orv::AlphaSizes& sizes = run.search.Sizes();
  run.bound = AlphaUpperBound(sizes);
  const int64_t N = MoveCount(sizes);
  orv::Srand(static_cast<uint32_t>(m_DesignParameters.Seed_annealing));
  g_DesignResults.UpperBounds[0] = run.bound;
  m_nProgressLines = 0;
  ShowUpperBound(run.bound);

  // Random arrays until one is connected. A Stop, a close, the time limit
  // or the answer No to "Continue? " ends the stage without a design; a
  // long balanced-column draw pumps and tests the time too.
  auto stopRequested = [this] {
    PumpMessages();
    StopAtTimeLimit();
    return m_bRunning == 0 || m_bCloseRequested != 0;
  };
  orv::WorkPoll poll = orv::WindowWorkPoll(*this);
  const bool connected = orv::ConnectByRandomMoves(
      *this,
      [&] { return orv::RandomGeneratingArray(sizes, &run.search.Array(), stopRequested); },
      [&] { return run.search.Start(&poll); }, true);
  if (!connected) return;

  AcceptBestDesign(run, run.search.TraceSum());
  if (m_bOptimumFound || !m_bRunning) return;

  orv::AlphaMoves moves(run.search, [this, &run](double T) {
    AcceptBestDesign(run, T);
    return true;
  });
  const orv::DescentResult descended = orv::RunInterchangeDescent(
      run.window, moves, orv::DescentOptionsFor(orv::SearchKind::kAlpha, N), run.search.TraceSum());
  if (!m_bRunning || m_bOptimumFound) return;
  orv::RunInterchangeAnnealing(run.window, moves,
                               orv::AnnealingOptionsFor(orv::SearchKind::kAlpha, descended, N),
                               descended.value);
}

void CRESALPHABLOCKRunDialog::AcceptBestDesign(Run& run, double T) {
  const double efficiency = run.search.EfficiencyOf(T);
  if (!(efficiency > run.bestEfficiency + orv::kSearchTolerance)) return;
  run.bestEfficiency = efficiency;
  orv::RecordBestDesign(
      run.window, efficiency, run.bound, [this, &run] { StoreBestDesign(run.search); },
      [efficiency] { g_DesignResults.EfficiencyFactors[0] = efficiency; });
}

void CRESALPHABLOCKRunDialog::StoreBestDesign(const orv::AlphaSearch& search) {
  const orv::AlphaSizes& z = search.Sizes();
  const OutputDesignLayout held = HeldOutputDesignShape();
  if (g_OutputDesign == nullptr || held.replicates < z.r || held.rows < z.k || held.columns < z.s)
    return;
  orv::DevelopAlphaDesign(z, search.Array(), g_OutputDesign);
  if (g_AlphaGeneratingArray == nullptr || !held.alphaArray) return;
  const std::vector<const int*> rows = orv::ReplicateRows(z, search.Array());
  for (int l = 0; l < z.k; ++l)
    for (int i = 0; i < z.r; ++i) g_AlphaGeneratingArray[l][i] = rows[i][l];
}

void CRESALPHABLOCKRunDialog::SaveConcurrenceTable(int v, int k, int s, int r) {
  orv::OwnedRows<int> concurrences(v, v);
  orv::BlockConcurrenceMatrix(v, k, s, r, concurrences.rows(), g_OutputDesign);
  orv::CountConcurrenceFrequencies(*this, v, concurrences.rows(), concurrences.rows());
}
