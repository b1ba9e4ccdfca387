#pragma once
// A modal dialog without a screen. DoModal runs OnInitDialog synchronously
// (a run window does its whole work there) and returns the end result, IDCANCEL
// once OnCancel has run. It never waits in a modal loop: a window that did not
// end during its initialisation counts as cancelled, since nobody could end it
// afterwards. Title, item texts and visibility are kept and passed to the view.
#include <map>
#include <string>

#include "platform/message_box.h"

namespace orv {

// A text colour as the window system gives it to a control: 0x00BBGGRR.
constexpr unsigned Rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

class CDialog {
 public:
  CDialog(unsigned templateId, void* parent);
  virtual ~CDialog() = default;
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  virtual int DoModal();
  virtual int OnInitDialog() { return 1; }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  virtual void OnMove(int x, int y);

  // Ends the dialog; may run any number of times, the first result stays.
  void EndDialog(int result);
  bool IsEnded() const { return ended_; }
  bool IsModalRunning() const { return inModal_; }

  void ShowWindow(bool visible);
  bool IsWindowVisible() const { return visible_; }
  void SetWindowText(const char* text);
  const std::string& GetWindowText() const { return title_; }
  void SetDlgItemText(int id, const char* text);
  std::string GetDlgItemText(int id) const;
  void EnableDlgItem(int id, bool enabled);
  bool IsDlgItemEnabled(int id) const;
  // Items are visible until hidden.
  void ShowDlgItem(int id, bool visible);
  bool IsDlgItemVisible(int id) const;
  void SetWindowPos(int x, int y, bool topmost);
  int WindowX() const { return x_; }
  int WindowY() const { return y_; }
  bool IsTopmost() const { return topmost_; }

  unsigned TemplateId() const { return templateId_; }
  void* GetParentHandle() const { return parent_; }
  // A message box owned by this window (not gated here).
  int MessageBox(const char* text, const char* caption, unsigned type);

 private:
  unsigned templateId_;
  void* parent_;
  bool ended_ = false;
  bool inModal_ = false;
  int result_ = IDCANCEL;
  bool visible_ = false;
  bool topmost_ = false;
  int x_ = 0;
  int y_ = 0;
  std::string title_;
  std::map<int, std::string> items_;
  std::map<int, bool> enabled_;
  std::map<int, bool> itemVisible_;
};

}  // namespace orv
