#pragma once
// Run window of cyclic block designs (stage 1, alone or before the
// row-column stage). The search works on the initial blocks only: it
// minimises the spread of the lag concurrences, records by the exact
// circulant efficiency factor and develops the best design into replicate 0
// of g_OutputDesign. A design with more plots per block than replicates is
// searched through its dual (g_DualDesign) and converted back.
#include "blocks/cyclic_search.h"
#include "frame/window/run_dialog.h"

namespace orv {
class SearchWindow;
}

class COrvAnnRunDialog : public CRunDialog {
 public:
  using CRunDialog::CRunDialog;

  // The search, then the title with the parameters as stage 1 left them.
  void ShowTitle() override;
  void RunDesign() override;

  // Row 1 of ConcurrenceCounts from the lag totals of the searched design.
  virtual void SaveConcurrenceTable(const orv::CyclicSearch& search);
  // Develops the best initial blocks into replicate 0 of g_OutputDesign
  // (through the dual when it was searched). Nothing is stored once the
  // window has stopped.
  virtual void DevelopInitialBlocks(orv::CyclicSearch& search, bool dual);

 private:
  struct Run;
  void StartAnnealing(Run& run);
  // A design better than the best so far keeps its initial blocks and is
  // recorded; any other leaves the best as it is.
  void AcceptBestDesign(Run& run, double efficiency);
  void SetCyclicTitle(int replications);
};
