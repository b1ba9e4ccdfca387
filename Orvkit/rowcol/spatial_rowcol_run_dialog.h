#pragma once
// Run window of the spatial stage of resolvable row-column designs (after
// the resolvable row-column stage, with Spatial set). It exchanges whole
// rows or whole columns within replicates (with contiguous groups, the same
// lines across a long group, or whole equal groups), so every row and column
// keeps its treatments and the row-column stage's efficiencies and stratum
// criteria stay as they were. Its efficiency factor goes to
// EfficiencyFactors[3] and its bound to UpperBounds[3].
#include "frame/window/run_dialog.h"
#include "rowcol/spatial_rowcol_search.h"

class CRESSPATIALROWCOLRunDialog : public CRunDialog {
 public:
  using CRunDialog::CRunDialog;

  // The search, then the title.
  void ShowTitle() override;
  void RunDesign() override;

 private:
  void GenerateDesign(orv::SpatialRowColumnSearch& search);
  void SetTitle();
};

namespace orv {

// The sizes of the stage's search for a request: v, k, s, R, r and the
// contiguous groups (rows, columns and the long column groups).
SpatialRowColumnSizes SpatialRowColumnSizesOf(const DesignParameters& p);

}  // namespace orv
