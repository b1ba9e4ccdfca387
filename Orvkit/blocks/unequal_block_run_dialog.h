#pragma once
// Run window of resolvable block designs whose v treatments are not a
// multiple of the block size k: b' = v / k + 1 blocks of k or k - 1 real
// plots per replicate, the short blocks padded with fixed filler codes. The
// search keeps the inverse of the treatment information matrix and
// evaluates every interchange by a rank-two update.
#include "frame/window/run_dialog.h"

namespace orv {
class ResolvableSearch;
class SearchWindow;
}  // namespace orv

class CRESUNEQUALBLOCKRunDialog : public CRunDialog {
 public:
  using CRunDialog::CRunDialog;

  // The search, then the title.
  void ShowTitle() override;
  void RunDesign() override;

 private:
  // Interchanges in rounds of v until the design is connected; false when
  // the window stopped first.
  bool MakeConnected(orv::ResolvableSearch& search);
  void SetTitle(const char* kind);
};
