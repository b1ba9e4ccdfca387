/*
 * Moves whole contents through POSIX descriptors; the path-based functions open a file and leave
 * the transfer to the two descriptor loops. Failure is reported as false.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace stav::platform {

bool WriteAllBytes(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that makes no progress counts as failure, since retrying it could loop forever.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadAllBytes(int fd, std::string* bytes) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    bytes->append(buffer, static_cast<size_t>(n));
  }
}

bool FileExists(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0;
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Cleared only after the open succeeded, so a missing file leaves the caller's bytes alone.
  bytes->clear();
  const bool read = ReadAllBytes(fd, bytes);
  close(fd);
  return read;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& bytes) {
  std::string temp = path + ".XXXXXX";
  // mkstemp replaces the X's in place, so temp then holds the real name for the rename or unlink.
  const int fd = mkstemp(&temp[0]);
  if (fd < 0) return false;
  const bool written = WriteAllBytes(fd, bytes) && fsync(fd) == 0;
  // close() stands first so that it runs even after a failed write.
  if (close(fd) != 0 || !written || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace stav::platform
