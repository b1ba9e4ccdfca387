#pragma once
// Run window of partially replicated designs (Resolvable 2, the only stage).
//
// Start attempts draw a balanced allocation of the treatment groups to the
// halves of the locations and random shifts (from the driver's seed) until
// a connected start design is found; the search proper then restarts the
// generator at 123 and runs the descent and the annealing over single shift
// changes, minimising the reciprocal sum of the Fourier efficiency. The best
// design goes into g_OutputDesign, one location per array: ceil(u) positions
// of 2b blocks, blocks 0..b-1 the first half-location and b..2b-1 the
// second, an empty position written as v.
//
// A Stop or the time limit during the start attempts lets them go on until a
// start design is found; that design is recorded and the stage ends.
#include "frame/window/run_dialog.h"

namespace orv {
class PrepSearch;
}

class CPREPRunDialog : public CRunDialog {
 public:
  using CRunDialog::CRunDialog;

  // The search, then the title.
  void ShowTitle() override;
  void RunDesign() override;

  // The current design of the search, developed into g_OutputDesign
  // (within the tables held).
  virtual void StoreBestLayout(const orv::PrepSearch& search);

 private:
  struct Run;
  // Start attempts until a usable start design or a close request; returns
  // the start design's efficiency factor (0: none).
  double SeekStartDesign(Run& run);
  void SearchFromStart(Run& run, double efficiency, bool stopRequested);
  // Records a design: efficiency into the results, progress line, stored
  // while running, optimum at the bound.
  void AcceptBestDesign(Run& run, double efficiency, double sum);
  void SetPrepTitle();
};
