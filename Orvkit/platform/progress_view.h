#pragma once
// What a run window shows. Windows have no screen here: while a window is
// shown, the terminal view writes its bound, its progress or value lines and
// its status changes (the run window's and the crossover window's) as text
// lines to standard error; tests record everything instead.
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace orv {

class RunView {
 public:
  virtual ~RunView() = default;
  virtual void Show(bool visible) = 0;
  virtual void SetTitle(const char* title) = 0;
  virtual void SetItemText(int id, const char* text) = 0;
  // A new progress line (value, percent of the bound, seconds), appended.
  virtual void ProgressLine(const char* value, const char* percent, const char* seconds) = 0;
  // A new line of a window's value table (the crossover window's model
  // table: its values, then the seconds), appended.
  virtual void ValueLine(const std::vector<std::string>& cells) = 0;
};

class TerminalView : public RunView {
 public:
  explicit TerminalView(std::FILE* out = nullptr) : out_(out) {}
  void Show(bool visible) override;
  void SetTitle(const char* title) override;
  void SetItemText(int id, const char* text) override;
  void ProgressLine(const char* value, const char* percent, const char* seconds) override;
  void ValueLine(const std::vector<std::string>& cells) override;

 private:
  std::FILE* Out() const { return out_ ? out_ : stderr; }
  std::FILE* out_;
  bool shown_ = false;
  bool header_ = false;
  std::string status_;
  std::string boundLabel_ = "Upper bound of average efficiency factor";
};

class RecordingView : public RunView {
 public:
  void Show(bool visible) override;
  void SetTitle(const char* title) override;
  void SetItemText(int id, const char* text) override;
  void ProgressLine(const char* value, const char* percent, const char* seconds) override;
  void ValueLine(const std::vector<std::string>& cells) override;

  const std::string& Item(int id) const;
  bool visible = false;
  int showCalls = 0;
  std::string title;
  std::map<int, std::string> items;
  std::vector<std::pair<int, std::string>> itemWrites;
  std::vector<std::array<std::string, 3>> lines;
  std::vector<std::vector<std::string>> valueLines;
};

// The view of the run windows; the terminal view on standard error unless replaced.
RunView& CurrentRunView();
void SetRunView(RunView* view);  // null restores the terminal view

}  // namespace orv
