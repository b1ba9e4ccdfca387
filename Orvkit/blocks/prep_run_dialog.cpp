#include "blocks/prep_run_dialog.h"

#include <algorithm>

#include "blocks/prep_allocation.h"
#include "blocks/prep_design.h"
#include "blocks/prep_search.h"
#include "frame/search/interchange_search.h"
#include "frame/state/output_design.h"
#include "frame/window/run_window_services.h"
#include "frame/search/search_values.h"
#include "frame/state/shared_globals.h"
#include "frame/numeric/upper_bounds.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/runtime_random.h"
#include "frame/search/search_tolerance.h"

namespace {

// Seconds without a usable start after which the window asks whether to
// go on.
constexpr int kQuestionSeconds = 10;
// The search proper always draws from this seed.
constexpr uint32_t kSearchSeed = 123;

// "Do you want to stop? " once kQuestionSeconds have passed on its clock: Yes
// ends the run as a close request does, No restarts the clock. With the
// pop-ups off the gate answers Yes.
class StopQuestion : public orv::AllocationQuestion {
 public:
  StopQuestion(CRunDialog& window, const char* caption) : window_(window), caption_(caption) {}

  void Start() override { clock_ = orv::NowSeconds(); }
  void Ask() override {
    if (window_.m_bCloseRequested) return;
    const int32_t now = orv::NowSeconds();
    if (orv::ElapsedSeconds(clock_, now) <= kQuestionSeconds) return;
    if (window_.GatedMessageBox("Do you want to stop? ", caption_, MB_YESNO) == IDYES) {
      window_.m_bRunning = 0;
      window_.m_bCloseRequested = 1;
      window_.OnCancel();
    } else {
      clock_ = now;
    }
  }

 private:
  CRunDialog& window_;
  const char* caption_;
  int32_t clock_ = 0;
};

// The work tables of the search fit the library's cap: per frequency an
// n x n real and imaginary inverse, the pair-difference counts and the
// frequency tables.
TableNeed WorkTablesFit(const orv::PrepSizes& s) {
  const uint64_t n = static_cast<uint64_t>(s.ArrayRows()), b = static_cast<uint64_t>(s.b);
  const uint64_t doubles = 2 * b * n * n + 2 * b * b + 8 * n * n;
  const uint64_t ints = n * (n - 1) / 2 * b;
  return FirstUnfitting({OneTableNeed(doubles, sizeof(double)), OneTableNeed(ints, sizeof(int))});
}

// The smaller of the closed-form bound and, for an exact design, the
// non-resolvable block-design bound of the design searched (converted back
// from the dual).
double PrepUpperBound(const orv::PrepSizes& s) {
  double bound = orv::PrepEfficiencyBound(s);
  if (s.inexact) return bound;
  orv::BoundRequest q;
  q.v = s.dual ? s.Blocks() : s.v;
  q.k = s.dual ? s.r : s.c;
  q.c = s.b;
  q.r = s.dual ? s.c : s.r;
  const double block = orv::DesignEfficiency(s, orv::EfficiencyUpperBound(q));
  return std::min(bound, block);
}

}  // namespace

struct CPREPRunDialog::Run : orv::OwnedSearchRun<orv::PrepSearch> {
  using OwnedSearchRun::OwnedSearchRun;
  double bestSum = 0.0;
  bool annealing = false;
};

void CPREPRunDialog::ShowTitle() { SetPrepTitle(); }

void CPREPRunDialog::SetPrepTitle() {
  SetDesignTitle("Partially replicated", m_DesignParameters.NumberTreatments,
                 m_DesignParameters.NumberOfLocations, m_DesignParameters.UnitsPerLocation);
}

void CPREPRunDialog::RunDesign() {
  SetPrepTitle();
  orv::PrepSizes sizes;
  if (!orv::PrepSizesOf(m_DesignParameters, &sizes)) {
    // The parameter check admits no such sizes.
    StopSearch();
    return;
  }
  // A pair of treatments meets up to r times.
  g_ConcurrenceTableSize = ReplicateConcurrenceTableSize(sizes.r);  // classes 0 .. r
  if (const TableNeed need = WorkTablesFit(sizes); !need) {
    ReportOutOfMemory(need);
    return;
  }

  Run run(*this, sizes);
  const double efficiency = SeekStartDesign(run);
  if (!(efficiency > orv::kSearchTolerance)) return;  // no usable start design: no design
  // A Stop, the time limit or a close during the attempts: the start design
  // is recorded and the stage ends.
  const bool stopRequested = m_bRunning == 0 || m_bCloseRequested != 0;
  SearchFromStart(run, efficiency, stopRequested);
}

double CPREPRunDialog::SeekStartDesign(Run& run) {
  const orv::PrepSizes& s = run.search.Sizes();
  m_bCloseRequested = 0;
  m_bOptimumFound = 0;
  StopQuestion startQuestion(*this, "No design can be found (d)");
  StopQuestion allocationQuestion(*this, "No design can be found (h)");
  startQuestion.Start();
  double efficiency = 0.0;
  while (!(efficiency > orv::kSearchTolerance) && !m_bCloseRequested) {
    orv::AllocationWindow window(run.window, [this] { return m_bCloseRequested != 0; });
    if (orv::PrepStartDesign(window, s, &allocationQuestion, &run.search.Array()))
      efficiency = run.search.Start();
    if (!(efficiency > orv::kSearchTolerance)) startQuestion.Ask();
    if (m_bRunning) StopAtTimeLimit();
    PumpMessages();
  }
  return efficiency;
}

void CPREPRunDialog::SearchFromStart(Run& run, double efficiency, bool stopRequested) {
  orv::Srand(kSearchSeed);
  const int64_t N = run.search.Sizes().Proposals();

  run.bound = PrepUpperBound(run.search.Sizes());
  g_DesignResults.UpperBounds[0] = run.bound;
  ShowUpperBound(run.bound);

  m_bOptimumFound = 0;
  m_bRunning = 1;
  m_nProgressLines = 0;
  AcceptBestDesign(run, efficiency, run.search.Sum());
  if (m_bOptimumFound) return;
  if (stopRequested) {
    run.window.SetStatus("Stopped");
    StopSearch();
    return;
  }

  // The descent records every accepted move; the annealing records a design
  // better than the best by more than 1e-7.
  orv::PrepMoves moves(run.search, [this, &run](double sum) {
    const double e = run.search.EfficiencyOf(sum);
    if (run.annealing && !(e > run.bestEfficiency + orv::kSearchTolerance)) return false;
    AcceptBestDesign(run, e, sum);
    return true;
  });
  const orv::DescentOptions descent =
      orv::DescentOptionsFor(orv::SearchKind::kPartiallyReplicated, N);
  const orv::DescentResult descended =
      orv::RunInterchangeDescent(run.window, moves, descent, run.search.Sum());
  if (!m_bRunning || m_bOptimumFound) return;

  orv::AnnealingOptions annealing =
      orv::AnnealingOptionsFor(orv::SearchKind::kPartiallyReplicated, descended, N);
  annealing.record = orv::RecordRule::kEveryAcceptance;
  run.annealing = true;
  orv::RunInterchangeAnnealing(run.window, moves, annealing, descended.value);
}

void CPREPRunDialog::AcceptBestDesign(Run& run, double efficiency, double sum) {
  run.bestEfficiency = efficiency;
  run.bestSum = sum;
  orv::RecordBestDesign(
      run.window, efficiency, run.bound, [this, &run] { StoreBestLayout(run.search); },
      [efficiency] { g_DesignResults.EfficiencyFactors[0] = efficiency; });
}

void CPREPRunDialog::StoreBestLayout(const orv::PrepSearch& search) {
  if (g_OutputDesign == nullptr) return;
  // Each location's blocks follow the one before's; an empty plot holds v.
  orv::IntRows layout = search.Layout();
  const int v = search.Sizes().v;
  for (std::vector<int>& row : layout)
    for (int& t : row)
      if (t < 0) t = v;
  orv::StoreOutputRows(layout, 2 * search.Sizes().b);
}
