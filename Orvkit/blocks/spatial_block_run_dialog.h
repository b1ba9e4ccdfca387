#pragma once
// Run window of the spatial stage of resolvable block designs (after the
// resolvable block stage, with Spatial set). It rearranges the plots within
// each block of the design in g_OutputDesign, so that neighbours carry
// dissimilar treatments under the request's spatial model, without
// changing what any block contains. Its efficiency factor goes to
// EfficiencyFactors[1] and its bound to UpperBounds[1].
#include "blocks/spatial_block_search.h"
#include "frame/window/run_dialog.h"

class CRESSPATIALBLOCKRunDialog : public CRunDialog {
 public:
  using CRunDialog::CRunDialog;

  // The search, then the title.
  void ShowTitle() override;
  void RunDesign() override;

 private:
  void GenerateDesign(orv::SpatialBlockSearch& search);
  // "<kind> design [v,k,R]".
  void SetTitle(const char* kind);
};

namespace orv {

// The sizes of the stage's search for a request: v, k, b, R and r.
SpatialBlockSizes SpatialBlockSizesOf(const DesignParameters& p);

// The search values of the stage for N exchanges: descent of min(N, 10000)
// restarted steps whose smallest gain is raised to 0.0001 (largest 1.0 when
// below it), annealing from 10 x the largest gain with the smallest as dmin,
// P = 0.7, p = 1e-7, ties with the last record recorded again.
DescentOptions SpatialBlockDescentOptions(int64_t N);
AnnealingOptions SpatialBlockAnnealingOptions(const DescentResult& descent, int64_t N);

}  // namespace orv
