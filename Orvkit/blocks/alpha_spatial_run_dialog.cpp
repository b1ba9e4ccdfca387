#include "blocks/alpha_spatial_run_dialog.h"

#include "frame/state/output_design.h"
#include "platform/atomic_file_writer.h"
#include "frame/window/run_window_services.h"
#include "frame/search/search_values.h"
#include "frame/state/shared_globals.h"
#include "frame/window/spatial_record_step.h"
#include "platform/run_window_ids.h"
#include "platform/runtime_random.h"

namespace orv {

bool WriteArrangementFile(const std::string& path, const std::string& text) {
  AtomicFileWriter writer;
  return writer.Open(path) && writer.Commit(text);
}

DescentOptions AlphaSpatialDescentOptions(int64_t N) {
  DescentOptions options = DescentOptionsFor(SearchKind::kSpatialAlpha, N);
  options.gainsOfEveryMove = true;
  return options;
}

AnnealingOptions AlphaSpatialAnnealingOptions(const DescentResult& descent, int64_t N) {
  AnnealingOptions options = AnnealingOptionsFor(SearchKind::kSpatialAlpha, descent, N);
  // The record-best step runs after every accepted move and decides itself.
  options.record = RecordRule::kEveryAcceptance;
  return options;
}

}  // namespace orv

CRESALPHASPATIALBLOCKRunDialog::CRESALPHASPATIALBLOCKRunDialog(void* parent)
    : CRunDialog(parent) {}

void CRESALPHASPATIALBLOCKRunDialog::ShowTitle() {
  SetDesignTitle("Alpha", m_DesignParameters.NumberTreatments, m_DesignParameters.BlockSize,
                 m_DesignParameters.Replicates);
}

void CRESALPHASPATIALBLOCKRunDialog::RunDesign() {
  const DesignParameters& p = m_DesignParameters;
  g_ConcurrenceTableSize = ReplicateConcurrenceTableSize(p.Replicates);
  g_DesignCut = 0;
  const int v = p.NumberTreatments, k = p.BlockSize, s = p.BlocksPerReplicate, r = p.Replicates;
  SetDesignTitle("Spatial alpha", v, k, r);
  SetDlgItemText(orv::IDC_STOP, "Stop");

  // Validation refuses padded designs and contiguous column groups: the
  // stage develops the array of a v = k s design over Z_s.
  const bool sizesFit = g_AlphaGeneratingArray != nullptr && HeldOutputDesignShape().alphaArray &&
                        k >= 2 && s >= 1 && v == k * s;
  if (!orv::SpatialStartHeld(*this, sizesFit, r, k, s,
                             "The spatial alpha stage needs an alpha design with v = k s"))
    return;
  orv::AlphaSpatialSearch search(k, s, r, p.SpatialType, p.SpatialDecayFactor);
  for (int g = 0; g < k; ++g)
    for (int i = 0; i < r; ++i) search.GeneratingArray()[g][i] = g_AlphaGeneratingArray[g][i];
  GenerateDesign(search);
}

void CRESALPHASPATIALBLOCKRunDialog::GenerateDesign(orv::AlphaSpatialSearch& search) {
  orv::Srand(static_cast<uint32_t>(m_DesignParameters.Seed_annealing));
  m_nProgressLines = 0;
  const double bound = search.Bound();
  g_DesignResults.UpperBounds[1] = bound;
  ShowUpperBound(bound);

  // Moves never change what a block holds, so a singular start stays
  // singular: the stage ends without a design (and without the file). A
  // Stop, close or the time limit during the start's inversions ends it
  // without a design too, the identity arrangement written as after any
  // stop.
  orv::WorkPoll poll = orv::WindowWorkPoll(*this);
  const bool regular = search.Evaluate(&poll);
  if (!poll.Stopped()) {
    if (!orv::SpatialStartUsable(*this, regular, false)) return;
    RunSearch(search, bound);
  }
  // The arrangement as the search left it (not necessarily the best one's).
  orv::WriteArrangementFile(orv::kArrangementFile,
                            orv::ArrangementText(search.k(), search.r(), search.Arrangement(),
                                                 search.GeneratingArray()));
}

void CRESALPHASPATIALBLOCKRunDialog::RunSearch(orv::AlphaSpatialSearch& search, double bound) {
  const int64_t N = search.MoveCount();
  orv::RunSpatialSearch(
      *this, search, bound, &g_DesignResults.EfficiencyFactors[1],
      [&search](double value) { return search.EfficiencyOf(value); },
      [&search] { search.Develop(g_OutputDesign); },
      [&search](orv::SpatialRecordStep& acceptBest) {
        return orv::AlphaSpatialMoves<orv::SpatialRecordStep&>(search, acceptBest);
      },
      orv::AlphaSpatialDescentOptions(N),
      [N](const orv::DescentResult& descended) {
        return orv::AlphaSpatialAnnealingOptions(descended, N);
      });
}
