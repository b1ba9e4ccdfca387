#pragma once
// Run window of alpha designs: stage 1 of a resolvable block design by the
// alpha method, also before the resolvable row-column stage and the spatial
// alpha stage. It searches the generating array (blocks/alpha_design.h) by
// the Woodbury-updated trace sum (blocks/alpha_search.h): random starts
// until one is connected, the descent's whole passes, then the annealing.
//
// When v is not a multiple of k the design is searched with
// v' = (v / k + 1) k treatments and cut afterwards: the treatments v .. v'-1
// are fillers the design writer removes (g_DesignCut, g_PlotsPerReplicate =
// v'); efficiency and bound shown here are those of the padded design.
//
// Every recorded design is developed into g_OutputDesign and its generating
// array copied into g_AlphaGeneratingArray ([plot position][replicate]) in
// one step, only while the window runs, so the array always generates the
// stored design (the spatial alpha stage starts from it).
#include "frame/window/run_dialog.h"

namespace orv {
class AlphaSearch;
}

class CRESALPHABLOCKRunDialog : public CRunDialog {
 public:
  using CRunDialog::CRunDialog;

  // The search, then the title with the requested sizes.
  void ShowTitle() override;
  void RunDesign() override;

  // The search's current array developed into g_OutputDesign and copied into
  // g_AlphaGeneratingArray (within the tables held).
  virtual void StoreBestDesign(const orv::AlphaSearch& search);

 private:
  struct Run;
  void Search(Run& run);
  // A design better than the best by more than 1e-7 is recorded.
  void AcceptBestDesign(Run& run, double T);
  // ConcurrenceCounts of the stored design.
  void SaveConcurrenceTable(int v, int k, int s, int r);
  void SetAlphaTitle(int v);
};
