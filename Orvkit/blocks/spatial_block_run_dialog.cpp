/*
 * Runs the spatial stage in two steps. RunDesign checks that the stage-1 design fits the request,
 * builds the search and loads that design into it; GenerateDesign then seeds the generator,
 * publishes the bound and hands the search to the shared descent and annealing run through
 * callbacks. Results go to slot 1 of the global results.
 */
#include "blocks/spatial_block_run_dialog.h"

#include "frame/state/output_design.h"
#include "frame/window/run_window_services.h"
#include "frame/search/search_values.h"
#include "frame/state/shared_globals.h"
#include "frame/window/spatial_record_step.h"
#include "platform/run_window_ids.h"
#include "platform/runtime_random.h"

namespace orv {

// R and r come from different request fields, Replicates and Replications, and must not be
// interchanged.
SpatialBlockSizes SpatialBlockSizesOf(const DesignParameters& p) {
  SpatialBlockSizes sizes;
  sizes.v = p.NumberTreatments;
  sizes.k = p.BlockSize;
  sizes.b = p.BlocksPerReplicate;
  sizes.R = p.Replicates;
  sizes.r = p.Replications;
  return sizes;
}

DescentOptions SpatialBlockDescentOptions(int64_t N) {
  return DescentOptionsFor(SearchKind::kSpatialBlock, N);
}

AnnealingOptions SpatialBlockAnnealingOptions(const DescentResult& descent, int64_t N) {
  AnnealingOptions options = AnnealingOptionsFor(SearchKind::kSpatialBlock, descent, N);
  // Replaces the record rule that the shared options came with.
  options.record = RecordRule::kTieWithBest;
  return options;
}

}  // namespace orv

void CRESSPATIALBLOCKRunDialog::ShowTitle() { SetTitle("Spatial Block"); }

void CRESSPATIALBLOCKRunDialog::SetTitle(const char* kind) {
  SetDesignTitle(kind, m_DesignParameters.NumberTreatments, m_DesignParameters.BlockSize,
                 m_DesignParameters.Replicates);
}

void CRESSPATIALBLOCKRunDialog::RunDesign() {
  const DesignParameters& p = m_DesignParameters;
  // One more than the replicates, up to 200: 3 gives 4, and 1000 gives 200.
  g_ConcurrenceTableSize = ReplicateConcurrenceTableSize(p.Replicates);
  g_DesignCut = 0;
  SetTitle("Spatial block");
  SetDlgItemText(orv::IDC_STOP, "Stop");

  // The shape is checked before the search is built and loaded, since loading goes by R, k and b.
  // For example, k = 4 and b = 5 need v = 20.
  const orv::SpatialBlockSizes sizes = orv::SpatialBlockSizesOf(p);
  // The stage rearranges the resolvable block design of stage 1: v = k b
  // and the tables of that shape.
  if (!orv::SpatialStartHeld(*this, sizes.k >= 2 && sizes.b >= 1 && sizes.v == sizes.k * sizes.b,
                             sizes.R, sizes.k, sizes.b,
                             "The spatial stage needs a resolvable block design with v = k b"))
    return;
  orv::SpatialBlockSearch search(
      sizes, orv::SpatialPlotWeights::WithinBlocks(p.SpatialType, p.SpatialDecayFactor, sizes.k,
                                                   sizes.b));
  orv::LoadOutputDesign(search.Layout(), sizes.R, sizes.k, sizes.b);
  GenerateDesign(search);
}

void CRESSPATIALBLOCKRunDialog::GenerateDesign(orv::SpatialBlockSearch& search) {
  // Seeded before the search draws anything, so equal seeds begin the same random sequence.
  orv::Srand(static_cast<uint32_t>(m_DesignParameters.Seed_annealing));
  const orv::SpatialBlockSizes& sizes = search.Sizes();
  const int64_t N = search.MoveCount();

  const double bound = search.Weights().UpperBound(sizes.v);
  m_nProgressLines = 0;
  ShowUpperBound(bound);
  // Stored before the start is tested, so the bound is there even when the stage ends without a
  // design.
  g_DesignResults.UpperBounds[1] = bound;

  // Exchanges within blocks never change whether C is singular.
  orv::WorkPoll poll = orv::WindowWorkPoll(*this);
  // A singular start cannot be mended by these exchanges, so the stage ends here.
  if (!orv::SpatialSearchStarts(*this, search, poll)) return;

  orv::RunSpatialSearch(
      *this, search, bound, &g_DesignResults.EfficiencyFactors[1],
      [&sizes](double value) { return (sizes.v - 1) / value; },
      [&search] { orv::StoreOutputDesign(search.LayoutTable()); },
      [&search](orv::SpatialRecordStep& acceptBest) {
        // The descent's walk starts at replicate 0, block 0, positions 0 and 2.
        orv::PlotExchange start;
        start.line2 = 2;
        search.SetWalk(start);
        return orv::SpatialBlockMoves<orv::SpatialRecordStep&>(search, acceptBest);
      },
      orv::SpatialBlockDescentOptions(N),
      [N](const orv::DescentResult& descended) {
        // The annealing options depend on the descent's result, so they are made in a callback
        // once it is known.
        return orv::SpatialBlockAnnealingOptions(descended, N);
      });
}
