/*
 * Runs a window's whole life inside one synchronous DoModal call: state is reset, OnInitDialog
 * does the work, and the result of the first EndDialog is returned. Title, item texts and window
 * visibility are stored here and forwarded to the current run view at once, while item enabling,
 * item visibility and position are only stored.
 */
#include "platform/dialog.h"

#include "platform/debug_sink.h"
#include "platform/events.h"
#include "platform/progress_view.h"

namespace orv {

CDialog::CDialog(unsigned templateId, void* parent) : templateId_(templateId), parent_(parent) {}

int CDialog::DoModal() {
  // Events sent while no window ran have no addressee. A host's interrupt
  // request is the run's, not a window's: it stays for this one to take.
  CurrentEventSource().DropPending();
  // Reset so the same object can run again: EndDialog ignores calls once ended_ is set, so a stale
  // flag would block the new result.
  ended_ = false;
  result_ = IDCANCEL;
  inModal_ = true;
  OnInitDialog();
  inModal_ = false;
  if (!ended_) {
    DebugOutput("run window not ended by its initialisation; treated as cancelled\n");
    ended_ = true;
    result_ = IDCANCEL;
  }
  // A window that is already hidden sends the view no further Show call.
  if (visible_) ShowWindow(false);
  return result_;
}

void CDialog::OnMove(int x, int y) {
  x_ = x;
  y_ = y;
}

void CDialog::EndDialog(int result) {
  if (ended_) return;
  ended_ = true;
  result_ = result;
}

void CDialog::ShowWindow(bool visible) {
  visible_ = visible;
  CurrentRunView().Show(visible);
}

void CDialog::SetWindowText(const char* text) {
  title_ = text ? text : "";
  CurrentRunView().SetTitle(title_.c_str());
}

void CDialog::SetDlgItemText(int id, const char* text) {
  std::string& item = items_[id];
  item = text ? text : "";
  CurrentRunView().SetItemText(id, item.c_str());
}

std::string CDialog::GetDlgItemText(int id) const {
  auto it = items_.find(id);
  return it == items_.end() ? std::string() : it->second;
}

void CDialog::EnableDlgItem(int id, bool enabled) { enabled_[id] = enabled; }

bool CDialog::IsDlgItemEnabled(int id) const {
  // An id that was never set counts as enabled.
  auto it = enabled_.find(id);
  return it == enabled_.end() || it->second;
}

void CDialog::ShowDlgItem(int id, bool visible) { itemVisible_[id] = visible; }

bool CDialog::IsDlgItemVisible(int id) const {
  auto it = itemVisible_.find(id);
  return it == itemVisible_.end() || it->second;
}

void CDialog::SetWindowPos(int x, int y, bool topmost) {
  x_ = x;
  y_ = y;
  topmost_ = topmost;
}

int CDialog::MessageBox(const char* text, const char* caption, unsigned type) {
  return PlatformMessageBox(this, text, caption, type);
}

}  // namespace orv
