/*
 * Wraps the POSIX calls for short-lived files. A file is made with CreateNewFile and then filled
 * with WriteWholeFile, which does not create one.
 */
#include "platform/temp_folder.h"

#include "platform/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace stav::platform {

std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp && tmp[0] == '/' ? tmp : "/tmp";
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

CreateResult CreateNewFile(const std::string& path) {
  // O_EXCL makes the check and the creation one step, so two programs cannot both get Created for
  // one name.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? CreateResult::Exists : CreateResult::Failed;
  close(fd);
  return CreateResult::Created;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = WriteAllBytes(fd, bytes);
  // close comes first in the test, so the descriptor is released even after a failed write.
  return close(fd) == 0 && written;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

}  // namespace stav::platform
