#include "platform/atomic_file_writer.h"

#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/pending_file.h"

namespace orv {
namespace {

// A write past the file-size limit (ulimit -f, as a full quota) raises
// SIGXFSZ, whose default action ends the process and leaves the temporary
// file. Held back while the text is written, the write fails with EFBIG
// instead, and the signal it raised is dropped before it is let through.
class FileSizeSignalHeld {
 public:
  FileSizeSignalHeld() {
    sigemptyset(&signal_);
    sigaddset(&signal_, SIGXFSZ);
    sigprocmask(SIG_BLOCK, &signal_, &previous_);
  }
  ~FileSizeSignalHeld() {
    if (sigismember(&previous_, SIGXFSZ)) return;  // held by the caller: its own
    const timespec none{0, 0};
    while (sigtimedwait(&signal_, nullptr, &none) == SIGXFSZ) {
    }
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
  }
  FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
  FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

 private:
  sigset_t signal_;
  sigset_t previous_;
};

}  // namespace

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Open(const std::string& path) {
  Discard();
  m_Path = path;
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // A folder in the answer's place could never be replaced: refuse it now,
  // before any design is searched for.
  struct stat existing;
  if (base.empty() || (stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))) {
    errno = EISDIR;
    return false;
  }
  m_Pattern = folder + "." + base + ".XXXXXX";
  // A probe file shows now that the answer can be created; the real one is
  // created only by Commit, so a run that never ends leaves none behind.
  if (!CreateTemporary()) return false;
  Discard();
  return true;
}

bool AtomicFileWriter::CreateTemporary() {
  m_Fd = CreatePendingFile(m_Pattern, m_TempPath);
  if (m_Fd < 0) return false;
  // The answer gets the permissions a freshly created file would get.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(m_Fd, 0666 & ~mask);
  return true;
}

bool AtomicFileWriter::Commit(const std::string& text) {
  if (m_Pattern.empty()) {
    errno = EINVAL;
    return false;
  }
  if (m_Fd < 0 && !CreateTemporary()) return false;
  const char* p = text.data();
  size_t left = text.size();
  int reason = 0;
  {
    FileSizeSignalHeld held;
    while (left > 0 && reason == 0) {
      ssize_t n = write(m_Fd, p, left);
      if (n < 0) {
        if (errno != EINTR) reason = errno;
        continue;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  if (reason == 0 && fsync(m_Fd) != 0) reason = errno;
  if (close(m_Fd) != 0 && reason == 0) reason = errno;
  m_Fd = -1;
  const std::string temp = m_TempPath;
  m_TempPath.clear();
  if (reason != 0) {
    DiscardPendingFile(temp);
    errno = reason;
    return false;
  }
  return CommitPendingFile(temp, m_Path);
}

void AtomicFileWriter::Discard() {
  if (m_Fd >= 0) {
    close(m_Fd);
    m_Fd = -1;
  }
  if (!m_TempPath.empty()) {
    DiscardPendingFile(m_TempPath);
    m_TempPath.clear();
  }
}

}  // namespace orv
