#pragma once
// Run window of resolvable block designs with v = k b: r replicates of b
// blocks of k plots. With contiguous column groups a pre-search first
// brings the contiguity criterion to its minimum; the efficiency search
// then keeps the inverse of the block information matrix (size b r) and
// evaluates every interchange by a rank-two update. With TwoStage its design
// starts the resolvable row-column stage.
#include "frame/window/run_dialog.h"

namespace orv {
class ResolvableSearch;
}

class CRESBLOCKdlg : public CRunDialog {
 public:
  using CRunDialog::CRunDialog;

  // The search, then the title.
  void ShowTitle() override;
  void RunDesign() override;

 private:
  // One random interchange at a time until the design is connected, asking
  // every 20 seconds whether to go on; false when the window stopped or the
  // answer was No.
  bool MakeConnected(orv::ResolvableSearch& search);
  void SetTitle();
};
