/*
 * Runs the spatial stage on the row-column design already held as output. The request becomes a
 * set of sizes, which together with the plot weights build a search over whole-row and
 * whole-column exchanges. RunDesign checks the sizes and loads the held layout before
 * GenerateDesign seeds the generator, starts the search and runs a descent followed by annealing.
 * Record layouts go back to the held output design, and the efficiency goes to the shared results.
 */
#include "rowcol/spatial_rowcol_run_dialog.h"

#include <algorithm>

#include "frame/state/output_design.h"
#include "frame/window/run_window_services.h"
#include "frame/search/search_values.h"
#include "frame/state/shared_globals.h"
#include "frame/window/spatial_record_step.h"
#include "platform/run_window_ids.h"
#include "platform/runtime_random.h"

namespace orv {

SpatialRowColumnSizes SpatialRowColumnSizesOf(const DesignParameters& p) {
  SpatialRowColumnSizes sizes;
  sizes.v = p.NumberTreatments;
  sizes.k = p.BlockSize;
  sizes.s = p.BlocksPerReplicate;
  sizes.R = p.Replicates;
  sizes.r = p.Replications;
  sizes.contiguousRows = p.Contiguous_by_rows != 0;
  sizes.contiguousColumns = p.Contiguous_by_columns != 0;
  // The search divides line positions by these widths, so an unset 0 has to become 1.
  sizes.cr = std::max(p.NumberOfContiguousRows, 1);
  sizes.cc = std::max(p.NumberOfContiguousColumns, 1);
  // A single group leaves the list empty, which the search takes as one stack of all R replicates.
  const int groups = std::clamp(p.NumberOfLongColumnGroups, 1, MAXL);
  if (groups > 1) sizes.longColumnGroups.assign(p.LongColumnGroupSizes, p.LongColumnGroupSizes + groups);
  return sizes;
}

}  // namespace orv

void CRESSPATIALROWCOLRunDialog::ShowTitle() { SetTitle(); }

void CRESSPATIALROWCOLRunDialog::SetTitle() {
  const DesignParameters& p = m_DesignParameters;
  SetDesignTitle("Spatial row column", p.NumberTreatments, p.BlockSize, p.BlocksPerReplicate,
                 p.Replicates);
}

void CRESSPATIALROWCOLRunDialog::RunDesign() {
  DesignParameters& p = m_DesignParameters;
  p.SolutionMethod = 3;
  SetTitle();
  const orv::SpatialRowColumnSizes sizes = orv::SpatialRowColumnSizesOf(p);
  g_ConcurrenceTableSize = orv::SpatialRowColumnConcurrenceTableSize(
      sizes.v, sizes.k, sizes.s, static_cast<int>(sizes.r), g_ConcurrenceTableSize);
  SetDlgItemText(orv::IDC_STOP, "Stop");

  int placed = 0;
  for (int size : sizes.longColumnGroups) placed += size;
  // The search finds a group's replicates by running sums of the sizes, so these must add up to R:
  // sizes 3 and 2 fit R = 5, while 3 and 1 place only 4.
  const bool sizesFit =
      sizes.v == sizes.k * sizes.s && (sizes.longColumnGroups.empty() || placed == sizes.R);
  if (!orv::SpatialStartHeld(*this, sizesFit, sizes.R, sizes.k, sizes.s,
                             "The spatial stage needs a resolvable row-column design with v = k s"))
    return;
  orv::SpatialRowColumnSearch search(
      sizes, orv::SpatialPlotWeights::RowsByColumns(p.SpatialType, p.SpatialDecayFactor, sizes.k,
                                                    sizes.s));
  // The starting inverse is built from this layout, so it must be loaded before GenerateDesign.
  orv::LoadOutputDesign(search.Layout(), sizes.R, sizes.k, sizes.s);
  GenerateDesign(search);
}

void CRESSPATIALROWCOLRunDialog::GenerateDesign(orv::SpatialRowColumnSearch& search) {
  // Seeded before any random move is drawn, so the same request repeats the same moves.
  orv::Srand(static_cast<uint32_t>(m_DesignParameters.Seed_annealing));
  const orv::SpatialRowColumnSizes& sizes = search.Sizes();
  const int64_t N = search.MoveCount();
  SetWindowText("Row-column spatial design");
  const double bound = search.Weights().UpperBound(sizes.v);
  g_DesignResults.UpperBounds[3] = bound;
  m_nProgressLines = 0;
  ShowUpperBound(bound);

  // Row and column moves never change whether C is singular.
  orv::WorkPoll poll = orv::WindowWorkPoll(*this);
  if (!orv::SpatialSearchStarts(*this, search, poll)) return;

  orv::RunSpatialSearch(
      *this, search, bound, &g_DesignResults.EfficiencyFactors[3],
      [&sizes](double value) { return (sizes.v - 1) / value; },
      [&search] { orv::StoreOutputDesign(search.LayoutTable()); },
      [&search](orv::SpatialRecordStep& acceptBest) {
        orv::SpatialRowColumnMoves<orv::SpatialRecordStep&> moves(search, acceptBest);
        // The walk advances before it is read, so the first systematic pair is p1 = 0, p2 = 1.
        search.SetWalk(orv::LineMove{0, 0, 0, 0});
        return moves;
      },
      orv::DescentOptionsFor(orv::SearchKind::kSpatialRowColumn, N),
      [N](const orv::DescentResult& descended) {
        orv::AnnealingOptions annealing =
            orv::AnnealingOptionsFor(orv::SearchKind::kSpatialRowColumn, descended, N);
        // Set after the shared options are filled in, so it overrides the record rule they carry.
        annealing.record = orv::RecordRule::kTieWithBest;
        return annealing;
      });
}
