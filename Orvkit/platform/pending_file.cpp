/*
 * Tracks temporary files in fixed slots from creation until each is renamed into place or deleted.
 * Creating, committing and discarding block the terminating signals while they change a slot;
 * RemovePendingFile sets no such block and uses only unlink and flag writes, so a signal handler
 * can run it.
 */
#include "platform/pending_file.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orv {
namespace {

// Read by signal handlers: fixed buffers and flags set only once a buffer
// holds the whole name.
char g_PendingPath[kPendingFileSlots][PATH_MAX];
volatile sig_atomic_t g_PendingSet[kPendingFileSlots] = {};

// Blocks the signals a host ends on while the slots change.
class TerminatingSignalsBlocked {
 public:
  TerminatingSignalsBlocked() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&blocked, signal);
    sigprocmask(SIG_BLOCK, &blocked, &previous_);
  }
  // Restores the earlier mask instead of unblocking, so signals the caller had blocked stay
  // blocked; one held back meanwhile can be delivered now.
  ~TerminatingSignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  TerminatingSignalsBlocked(const TerminatingSignalsBlocked&) = delete;
  TerminatingSignalsBlocked& operator=(const TerminatingSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// The slot holding name, or -1.
int SlotOf(const std::string& name) {
  for (int slot = 0; slot < kPendingFileSlots; ++slot)
    if (g_PendingSet[slot] && name == g_PendingPath[slot]) return slot;
  return -1;
}

// Removes the slot's file and frees the slot. Async-signal-safe.
void ReleaseSlot(int slot) noexcept {
  unlink(g_PendingPath[slot]);
  g_PendingSet[slot] = 0;
}

}  // namespace

int CreatePendingFile(const std::string& pattern, std::string& name) {
  // The terminating zero must fit too, so a length of exactly PATH_MAX is already too long.
  if (pattern.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  TerminatingSignalsBlocked blocked;
  int slot = 0;
  while (slot < kPendingFileSlots && g_PendingSet[slot]) ++slot;
  if (slot == kPendingFileSlots) {
    errno = EMFILE;
    return -1;
  }
  std::memcpy(g_PendingPath[slot], pattern.c_str(), pattern.size() + 1);
  // mkstemp fills in the XXXXXX inside the slot itself; on failure the flag is still 0, so the
  // slot stays free.
  const int fd = mkstemp(g_PendingPath[slot]);
  if (fd < 0) return -1;
  name = g_PendingPath[slot];
  g_PendingSet[slot] = 1;
  return fd;
}

bool CommitPendingFile(const std::string& name, const std::string& path) {
  TerminatingSignalsBlocked blocked;
  const int slot = SlotOf(name);
  if (slot < 0) return false;
  const bool renamed = std::rename(g_PendingPath[slot], path.c_str()) == 0;
  if (!renamed) {
    // unlink may overwrite errno, so the reason of the failed rename is kept for the caller.
    const int reason = errno;
    unlink(g_PendingPath[slot]);
    errno = reason;
  }
  // Freed on failure too, so a failed commit does not use up a slot.
  g_PendingSet[slot] = 0;
  return renamed;
}

void DiscardPendingFile(const std::string& name) {
  TerminatingSignalsBlocked blocked;
  const int slot = SlotOf(name);
  if (slot >= 0) ReleaseSlot(slot);
}

void RemovePendingFile() noexcept {
  for (int slot = 0; slot < kPendingFileSlots; ++slot)
    if (g_PendingSet[slot]) ReleaseSlot(slot);
}

}  // namespace orv
