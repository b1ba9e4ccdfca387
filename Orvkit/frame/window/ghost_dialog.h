#pragma once
// Base of every run window: remembers the window position in the application
// profile (section "DLL", entry "WindowPlacement", x and y as two 32-bit ints)
// and shows the windows' message boxes through the gate.
#include "platform/dialog.h"

// What a run window says when its time limit stopped it before it recorded a
// first design (its set-up took the whole limit).
constexpr char kTimeRanOutReason[] = "The time limit ran out before a first design was recorded";
// ... and when the user stopped it (closed it, or a host's Ctrl-C) before that.
constexpr char kStoppedReason[] = "The search was stopped before a first design was recorded";

class CGhostDialog : public orv::CDialog {
 public:
  CGhostDialog(unsigned templateId, void* parent);
  explicit CGhostDialog(void* parent);  // template 8000; position flag left unset

  int DoModal() override { return CDialog::DoModal(); }
  int OnInitDialog() override;
  void OnMove(int x, int y) override;

  // Gate on: this window's message box. Gate off: nothing shown; Yes for a
  // yes/no question, else OK.
  int GatedMessageBox(const char* text, const char* caption, unsigned type);

  bool m_bRememberPosition;
};
