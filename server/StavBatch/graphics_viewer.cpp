/*
 * Launches the viewer as a separate process and then returns at once, waits for its end, or polls
 * for its window and passes it a start message and the current folder. When a shown mode finds a
 * viewer window already open, no process is started and the client is told instead. The result is
 * 0 on success and 1 when nothing was started or no window came up in time.
 */
#include "graphics_viewer.h"

#include "engine_callbacks.h"
#include "module_paths.h"
#include "platform/process.h"
#include "window_finders.h"

namespace stav {

namespace {

constexpr int kViewerPolls = 50;
constexpr int kViewerPollMilliseconds = 100;

std::string g_viewerPath;

}  // namespace

const std::string& GraphicsViewerPath() {
  if (g_viewerPath.empty()) g_viewerPath = PathBesideProgram("StavGraph.exe");
  return g_viewerPath;
}

void ForgetGraphicsViewerPath() { g_viewerPath.clear(); }

std::vector<std::string> SplitViewerArguments(const std::string& args) {
  std::vector<std::string> split;
  std::string current;
  bool inToken = false, quoted = false;
  for (char c : args) {
    if (c == '"') {
      quoted = !quoted;
      // A quote alone opens a token, so a pair of quotes with nothing between them yields an empty
      // argument instead of vanishing.
      inToken = true;
    } else if (c == ' ' && !quoted) {
      if (inToken) split.push_back(current);
      current.clear();
      inToken = false;
    } else {
      current += c;
      inToken = true;
    }
  }
  if (inToken) split.push_back(current);
  return split;
}

// Modes 0 and 2 start the viewer hidden, others shown; mode 1 hands the job
// over to the viewer's window, mode 2 waits for the viewer to end.
extern "C" int StartGraphicsViewer(int mode, int arg, const char* args) {
  // Only mode 2 waits for its process, so viewers that ended since an earlier call are collected
  // here.
  platform::ReapEndedPrograms();
  const bool hidden = mode == 0 || mode == 2;
  if (!hidden && FindViewerWindow()) {
    PostToWindow(0, kTargetClient, kMessageViewerRunning, 0, 0, 0);
    return 0;
  }
  const std::string argText = args ? args : "";
  if (hidden && argText.empty()) return 1;
  std::vector<std::string> argv{GraphicsViewerPath()};
  for (const std::string& a : SplitViewerArguments(argText)) argv.push_back(a);
  const int process = platform::StartProgram(GraphicsViewerPath(), argv);
  if (process < 0) return 1;
  if (mode == 1) {
    bool found = FindViewerWindow() != 0;
    // At most 50 pauses of 100 ms, about five seconds, with a fresh look after each.
    for (int poll = 0; !found && poll < kViewerPolls; ++poll) {
      platform::PauseMilliseconds(kViewerPollMilliseconds);
      found = FindViewerWindow() != 0;
    }
    if (!found) return 1;
    PostToWindow(0, kTargetViewer, kMessageViewerStart, 0, arg, 0);
    std::string folder = platform::CurrentFolder();
    if (!folder.empty())
      SendCopyData(kTargetViewer, 0, &folder[0], static_cast<int>(folder.size() + 1));
  } else if (mode == 2) {
    platform::WaitForProgram(process);
  }
  return 0;
}

}  // namespace stav
