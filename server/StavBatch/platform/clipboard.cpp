#include "platform/clipboard.h"

#include "platform/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

extern char** environ;

namespace stav::platform {

namespace {

class NoClipboard : public Clipboard {
 public:
  int ReadText(std::string*) override { return kClipboardNoText; }
  bool WriteText(const std::string&) override { return false; }
};

// Not owned: it is never deleted here, so the object must outlive its use or be replaced by null
// first.
Clipboard* g_clipboard = nullptr;

// Starts the tool with one end of a pipe as its standard input (toTool) or
// output; the other end is returned in *ours.
pid_t StartTool(const std::vector<std::string>& args, bool toTool, int* ours) {
  int ends[2];
  // Close-on-exec keeps both original ends out of the tool. If a reading tool inherited the write
  // end, it would never see the end of its input.
  if (args.empty() || pipe2(ends, O_CLOEXEC) != 0) return -1;
  const int theirs = toTool ? ends[0] : ends[1];
  *ours = toTool ? ends[1] : ends[0];
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, theirs, toTool ? 0 : 1);
  // The tool's other standard stream goes to /dev/null, so it neither consumes this program's
  // input nor prints into its output; standard error stays shared.
  posix_spawn_file_actions_addopen(&actions, toTool ? 1 : 0, "/dev/null", toTool ? O_WRONLY : O_RDONLY, 0);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t process = -1;
  const int failed = posix_spawn(&process, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its copy of the tool's end: while it held the write end, reading the
  // tool's output would never reach the end.
  close(theirs);
  if (failed != 0) {
    close(*ours);
    return -1;
  }
  return process;
}

// Waits for the child and thereby reaps it. Only a normal exit with status 0 counts; death by a
// signal is a failure.
bool EndedWell(pid_t process) {
  int status = 0;
  while (waitpid(process, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first match wins: the named file, then Wayland, then X with xclip before xsel. Empty
// variables count as unset.
std::unique_ptr<Clipboard> ClipboardFromEnvironment() {
  const char* file = std::getenv("STAVBATCH_CLIPBOARD_FILE");
  if (file && file[0] != '\0') return std::make_unique<FileClipboard>(file);
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && wayland[0] != '\0') {
    const std::string paste = FindProgramOnPath("wl-paste");
    const std::string copy = FindProgramOnPath("wl-copy");
    // Both tools are needed; with only one present the choice falls through to the X tools.
    if (!paste.empty() && !copy.empty())
      return std::make_unique<ToolClipboard>(
          std::vector<std::string>{paste, "--no-newline", "--type", "text/plain"},
          std::vector<std::string>{copy, "--type", "text/plain"});
  }
  const char* display = std::getenv("DISPLAY");
  if (display && display[0] != '\0') {
    const std::string xclip = FindProgramOnPath("xclip");
    if (!xclip.empty())
      return std::make_unique<ToolClipboard>(
          std::vector<std::string>{xclip, "-selection", "clipboard", "-out"},
          std::vector<std::string>{xclip, "-selection", "clipboard", "-in"});
    const std::string xsel = FindProgramOnPath("xsel");
    if (!xsel.empty())
      return std::make_unique<ToolClipboard>(
          std::vector<std::string>{xsel, "--clipboard", "--output"},
          std::vector<std::string>{xsel, "--clipboard", "--input"});
  }
  return std::make_unique<NoClipboard>();
}

}  // namespace

FileClipboard::FileClipboard(std::string path) : path_(std::move(path)) {}

int FileClipboard::ReadText(std::string* text) {
  std::string bytes;
  // A missing file is just an empty clipboard, while other failures, such as a folder in its
  // place, are errors.
  if (!ReadWholeFile(path_, &bytes)) return errno == ENOENT ? kClipboardNoText : kClipboardError;
  if (bytes.empty()) return kClipboardNoText;
  *text = bytes;
  return 0;
}

bool FileClipboard::WriteText(const std::string& text) { return ReplaceFileAtomically(path_, text); }

ToolClipboard::ToolClipboard(std::vector<std::string> readArgs, std::vector<std::string> writeArgs)
    : readArgs_(std::move(readArgs)), writeArgs_(std::move(writeArgs)) {}

int ToolClipboard::ReadText(std::string* text) {
  int fd = -1;
  const pid_t process = StartTool(readArgs_, false, &fd);
  if (process < 0) return kClipboardError;
  std::string bytes;
  // Draining the pipe comes before waiting: a tool blocked on a full pipe would never exit.
  const bool read = ReadAllBytes(fd, &bytes);
  close(fd);
  // A tool that ends badly has no text to give (an image, or nothing copied).
  if (!EndedWell(process)) return kClipboardNoText;
  if (!read) return kClipboardError;
  if (bytes.empty()) return kClipboardNoText;
  *text = bytes;
  return 0;
}

bool ToolClipboard::WriteText(const std::string& text) {
  int fd = -1;
  const pid_t process = StartTool(writeArgs_, true, &fd);
  if (process < 0) return false;
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  // A tool that exits early would otherwise end this program with SIGPIPE; ignored, the write
  // fails instead. The tool is already started, so it does not inherit the ignored signal.
  sigaction(SIGPIPE, &ignore, &previous);
  const bool written = WriteAllBytes(fd, text);
  // Closing signals the end of the text; a tool that reads to the end would otherwise keep
  // EndedWell() waiting forever.
  close(fd);
  sigaction(SIGPIPE, &previous, nullptr);
  // The wait stands first so that the child is reaped even when the write failed.
  return EndedWell(process) && written;
}

Clipboard& SystemClipboard() {
  if (g_clipboard) return *g_clipboard;
  // Chosen once per process: later changes to the environment have no effect.
  static std::unique_ptr<Clipboard> chosen = ClipboardFromEnvironment();
  return *chosen;
}

void SetClipboard(Clipboard* clipboard) { g_clipboard = clipboard; }

std::string FindProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path || name.empty() || name.find('/') != std::string::npos) return std::string();
  const std::string folders = path;
  size_t start = 0;
  // For "/a:/b" (5 characters) start goes 0, 3, 6 and the loop ends; a trailing ':' gives one last
  // empty folder, which is skipped.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    // Only absolute folders: the current folder never supplies the tool.
    if (!folder.empty() && folder[0] == '/') {
      const std::string candidate = folder + "/" + name;
      struct stat info;
      // Folders can carry the execute permission too, so the candidate must also be a regular
      // file.
      if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
          access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    start = end + 1;
  }
  return std::string();
}

}  // namespace stav::platform
