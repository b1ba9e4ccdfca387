/*
 * Turns run-window updates into terminal lines or recorded data. The terminal view prints only
 * while shown, and forgets its header and last status at each Show call; the recording view stores
 * what it receives regardless of visibility. CurrentRunView picks the installed view, else a
 * process-wide terminal view.
 */
#include "platform/progress_view.h"

#include <string>

#include "platform/run_window_ids.h"

namespace orv {
namespace {

RunView* g_View = nullptr;

// The item texts carry line breaks for the window's layout; one line here.
std::string OneLine(const char* text) {
  std::string s;
  // A run of breaks becomes one space and leading breaks vanish: "\nA\r\nB" gives "A B".
  for (const char* c = text ? text : ""; *c; ++c) {
    if (*c != '\n' && *c != '\r') {
      s += *c;
    } else if (!s.empty() && s.back() != ' ') {
      s += ' ';
    }
  }
  return s;
}

}  // namespace

void TerminalView::Show(bool visible) {
  shown_ = visible;
  // A newly shown window prints its column header again, and its first non-empty status even when
  // it equals the previous window's.
  header_ = false;
  status_.clear();
}

void TerminalView::SetTitle(const char* title) {
  if (shown_) std::fprintf(Out(), "%s\n", OneLine(title).c_str());
}

void TerminalView::SetItemText(int id, const char* text) {
  // The label is kept while hidden too: the window sets it before it shows.
  if (id == IDC_BOUND_LABEL) boundLabel_ = OneLine(text);
  if (!shown_) return;
  if (id == IDC_BOUND_VALUE) {
    std::fprintf(Out(), "%s: %s\n", boundLabel_.c_str(), OneLine(text).c_str());
  } else if (id == IDC_STATUS || id == IDC_CROSSOVER_STATUS) {
    const std::string status = OneLine(text);
    // A repeated status is printed once; both status ids share status_, so the same text from the
    // other item is skipped too.
    if (status != status_) std::fprintf(Out(), "Status: %s\n", status.c_str());
    status_ = status;
  }
}

void TerminalView::ProgressLine(const char* value, const char* percent, const char* seconds) {
  if (!shown_) return;
  if (!header_) {
    std::fprintf(Out(), "%8s %7s %6s\n", "value", "% bound", "secs");
    header_ = true;
  }
  std::fprintf(Out(), "%s %s %s\n", value, percent, seconds);
  std::fflush(Out());
}

void TerminalView::ValueLine(const std::vector<std::string>& cells) {
  if (!shown_) return;
  std::string line;
  for (const std::string& cell : cells) {
    if (!line.empty()) line += ' ';
    line += cell;
  }
  std::fprintf(Out(), "%s\n", line.c_str());
  std::fflush(Out());
}

void RecordingView::Show(bool v) {
  visible = v;
  ++showCalls;
}

void RecordingView::SetTitle(const char* t) { title = t ? t : ""; }

void RecordingView::SetItemText(int id, const char* text) {
  items[id] = text ? text : "";
  // items holds the latest text for an id, while itemWrites keeps the whole sequence in order.
  itemWrites.emplace_back(id, items[id]);
}

void RecordingView::ProgressLine(const char* value, const char* percent, const char* seconds) {
  lines.push_back({value, percent, seconds});
}

void RecordingView::ValueLine(const std::vector<std::string>& cells) { valueLines.push_back(cells); }

const std::string& RecordingView::Item(int id) const {
  // Static because a reference to it is returned; a local string would be gone by then.
  static const std::string empty;
  auto it = items.find(id);
  return it == items.end() ? empty : it->second;
}

RunView& CurrentRunView() {
  static TerminalView terminal;
  return g_View ? *g_View : terminal;
}

void SetRunView(RunView* view) { g_View = view; }

}  // namespace orv
