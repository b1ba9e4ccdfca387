#pragma once
// Run window of non-resolvable block designs searched by the general method
// (stage 1, alone or before the row-column stage): v treatments in b blocks
// of k plots, each r times, optionally with nested treatment groups spread
// evenly over the blocks (objective T + 10 W).
//
// The start is the stored balanced design when the catalogue holds (v, k, r)
// (it reaches the bound at once and the window ends), otherwise a random
// layout made connected by random interchanges. The search interchanges two
// plots of different blocks, each candidate evaluated exactly by a rank-one
// or rank-two update of (C + J)^-1, and records into replicate 0 of
// g_OutputDesign.
#include "frame/window/run_dialog.h"

namespace orv {
class NonResBlockSearch;
}

class CNONRESBLOCKRunDialog : public CRunDialog {
 public:
  using CRunDialog::CRunDialog;

  // The search, then the title with the parameters as stage 1 left them.
  void ShowTitle() override;
  void RunDesign() override;

  // Copies the design into replicate 0 of g_OutputDesign.
  virtual void StoreDesign(orv::NonResBlockSearch& search);

 private:
  struct Run;
  void GenerateDesign();
  // Random interchanges until C + J is non-singular. Every 20 seconds
  // "Continue? " is asked (Yes when nobody can answer); No, Stop, close or
  // the time limit end the loop. Returns true when the design is connected
  // and the window still runs.
  bool ConnectStartDesign(orv::NonResBlockSearch& search);
  // Records a design better than the best so far (or, nested, with a group
  // balance W not worse than the best); a design at the bound ends the
  // window at once with "Optimum". A nested design never reports "Optimum".
  void AcceptBestDesign(Run& run);
  void SetBlockTitle(int replications);
};
