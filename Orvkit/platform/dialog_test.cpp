/*
 * Drives CDialog through a small subclass whose initialisation either ends the window or leaves it
 * open, and checks the result, the visibility and what reaches the view and the message box
 * handler.
 */
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include "platform/test_hooks.h"

namespace {

class EndingDialog : public orv::CDialog {
 public:
  explicit EndingDialog(bool end) : CDialog(1, nullptr), end_(end) {}
  int OnInitDialog() override {
    ++inits;
    ShowWindow(true);
    if (end_) {
      OnCancel();
      OnCancel();  // a second end is harmless
      EndDialog(IDOK);  // and does not change the result
    }
    return 1;
  }
  int inits = 0;

 private:
  bool end_;
};

TEST(Dialog, DoModalRunsInitOnceAndReturnsCancel) {
  orv::TestHooks hooks;
  EndingDialog dlg(true);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.inits, 1);
  EXPECT_TRUE(dlg.IsEnded());
  EXPECT_FALSE(dlg.IsWindowVisible());  // the window is gone after DoModal
}

TEST(Dialog, UnendedWindowCountsAsCancelled) {
  orv::TestHooks hooks;
  // Initialisation returns without ending, so DoModal itself sets IDCANCEL and marks the window
  // ended.
  EndingDialog dlg(false);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(dlg.IsEnded());
}

TEST(Dialog, ItemTextsReachTheView) {
  orv::TestHooks hooks;
  EndingDialog dlg(true);
  dlg.SetDlgItemText(1018, "Running");
  dlg.SetWindowText("Title");
  EXPECT_EQ(dlg.GetDlgItemText(1018), "Running");
  // An id never written reads as an empty string.
  EXPECT_EQ(dlg.GetDlgItemText(1019), "");
  EXPECT_EQ(hooks.view.Item(1018), "Running");
  EXPECT_EQ(hooks.view.title, "Title");
}

TEST(Dialog, MessageBoxIsOwnedByTheWindow) {
  orv::TestHooks hooks;
  EndingDialog dlg(true);
  // The prepared answer must come back unchanged, and the recorded owner must be the dialog, since
  // CDialog passes itself.
  hooks.answers = {IDNO};
  EXPECT_EQ(dlg.MessageBox("q", "c", MB_YESNO), IDNO);
  ASSERT_EQ(hooks.boxes.size(), 1u);
  EXPECT_EQ(hooks.boxes[0].owner, &dlg);
}

}  // namespace
