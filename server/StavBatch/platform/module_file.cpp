/*
 * Finds the program's name through the Linux /proc link unless a replacement is set; both obey the
 * same length limit.
 */
#include "platform/module_file.h"

#include <unistd.h>

#include <vector>

namespace stav::platform {

namespace {
std::string g_override;
}

std::string RunningProgramFileName(size_t capacity) {
  if (!g_override.empty()) return g_override.size() < capacity ? g_override : std::string();
  if (capacity == 0) return std::string();
  std::vector<char> buffer(capacity);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), capacity);
  // readlink cuts long names silently, so a full buffer may hold a partial name: capacity 512
  // accepts at most 511 characters.
  if (n <= 0 || static_cast<size_t>(n) >= capacity) return std::string();
  return std::string(buffer.data(), static_cast<size_t>(n));
}

void SetRunningProgramFileName(const std::string& name) { g_override = name; }

}  // namespace stav::platform
