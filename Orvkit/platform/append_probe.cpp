#include "platform/append_probe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/pending_file.h"

namespace orv {

AppendProbe ProbeAppend(const std::string& path) {
  AppendProbe probe;
  // Opening changes neither the content nor the times of the file; a FIFO
  // without a reader refuses at once instead of waiting for one.
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return probe;
  }
  probe.error = errno;
  probe.refused = path;
  const size_t slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // No such file, or a part of its folder's path missing or no folder: the
  // folder answers.
  if ((probe.error != ENOENT && probe.error != ENOTDIR) || base.empty()) return probe;

  const std::string prefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  probe.folder = true;
  probe.refused = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string name;
  errno = 0;
  const int created = CreatePendingFile(prefix + "." + base + ".XXXXXX", name);
  if (created < 0) {
    probe.error = errno != 0 ? errno : EMFILE;  // no errno: every pending slot taken
    return probe;
  }
  close(created);
  DiscardPendingFile(name);
  return AppendProbe();
}

std::string ProbeRefusalText(const AppendProbe& probe, const std::string& name, const char* use) {
  if (probe.error == 0) return std::string();
  const std::string reason = std::strerror(probe.error);
  if (probe.folder) return name + " cannot be created in the folder " + probe.refused + ": " + reason;
  return name + " cannot be opened for " + use + ": " + reason;
}

}  // namespace orv
