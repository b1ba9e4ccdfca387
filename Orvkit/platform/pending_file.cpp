#include "platform/pending_file.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace orv {
namespace {

// Read by signal handlers: a fixed buffer and a flag set only once the
// buffer holds the whole name.
char g_PendingPath[PATH_MAX];
volatile sig_atomic_t g_PendingSet = 0;

// Blocks the signals a host ends on while the slot changes.
class TerminatingSignalsBlocked {
 public:
  TerminatingSignalsBlocked() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&blocked, signal);
    sigprocmask(SIG_BLOCK, &blocked, &previous_);
  }
  ~TerminatingSignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  TerminatingSignalsBlocked(const TerminatingSignalsBlocked&) = delete;
  TerminatingSignalsBlocked& operator=(const TerminatingSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

int CreatePendingFile(const std::string& pattern, std::string& name) {
  if (pattern.size() >= sizeof g_PendingPath) return -1;
  TerminatingSignalsBlocked blocked;
  DiscardPendingFile();
  std::memcpy(g_PendingPath, pattern.c_str(), pattern.size() + 1);
  const int fd = mkstemp(g_PendingPath);
  if (fd < 0) return -1;
  name = g_PendingPath;
  g_PendingSet = 1;
  return fd;
}

bool CommitPendingFile(const std::string& path) {
  TerminatingSignalsBlocked blocked;
  if (!g_PendingSet) return false;
  const bool renamed = std::rename(g_PendingPath, path.c_str()) == 0;
  if (!renamed) unlink(g_PendingPath);
  g_PendingSet = 0;
  return renamed;
}

void DiscardPendingFile() {
  TerminatingSignalsBlocked blocked;
  RemovePendingFile();
}

void RemovePendingFile() noexcept {
  if (!g_PendingSet) return;
  unlink(g_PendingPath);
  g_PendingSet = 0;
}

}  // namespace orv
