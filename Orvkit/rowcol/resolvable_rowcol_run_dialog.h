#pragma once
// Run window of resolvable row-column designs: r = Replicates replicates,
// each k = BlockSize rows by s = BlocksPerReplicate columns holding the
// v = k s treatments once, with optional contiguous column groups over
// stacks of replicates, contiguous row groups over long rows of
// replicates, and nested treatment groups.
//
// Alone it starts from a random design and exchanges any two plots of a
// replicate. As the second stage after a resolvable block or alpha design
// it takes that design from g_OutputDesign (block j becomes column j) and
// exchanges only within columns, so every column keeps its block; after an
// alpha design r s k random row swaps within columns come first, continuing
// the generator's sequence.
//
// With contiguous groups a pre-search first brings both contiguity criteria
// to their bounds; only designs at both bounds are recorded. The search
// minimises the weighted stratum criteria plus the group criteria and
// records by the exact efficiency factors of the row-column, column and
// row strata.
#include <string>

#include "frame/window/run_dialog.h"
#include "rowcol/resolvable_rowcol_search.h"

namespace orv {

// The groups of a request (weights from the search parameters), or the
// reason they cannot be used: stacks whose sizes are not 1 to r each, r in
// all, or group counts beyond their tables.
bool ResolvableRowColumnGroupsOf(const DesignParameters& p, ResolvableRowColumnGroups* groups,
                                 std::string* reason);

}  // namespace orv

class CRESCONTROWCOLRunDialog : public CRunDialog {
 public:
  using CRunDialog::CRunDialog;

  void ShowTitle() override;
  void RunDesign() override;

 private:
  struct Run;
  void SetTitle();
  // Stage 2: the stage-1 design, after an alpha design shuffled within its
  // columns; false when the shared output design does not hold it.
  bool CopyStageOneDesign(int*** design);
  void GenerateDesign(bool copied, orv::ResolvableRowColumnSearch& search);
  void Search(Run& run);
  // The record-best step (only for designs at both contiguity bounds).
  void AcceptBestDesign(Run& run);
  void StoreDesign(orv::ResolvableRowColumnSearch& search);
};
