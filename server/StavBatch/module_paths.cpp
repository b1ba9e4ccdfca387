/*
 * Everything here is string work on '/'-separated paths. The running program's name is cut down to
 * its folder, and a mapped host file name is appended to that. A program name that cannot be read
 * becomes an empty folder and then an empty result.
 */
#include "module_paths.h"

#include "platform/host_file_names.h"
#include "platform/module_file.h"

namespace stav {

namespace {
constexpr char kSeparator = '/';
}

std::string ModuleFileName() { return platform::RunningProgramFileName(512); }

bool EndsWithSeparator(const std::string& path) {
  return !path.empty() && path.back() == kSeparator;
}

std::string DropTrailingSeparator(const std::string& path) {
  return EndsWithSeparator(path) ? path.substr(0, path.size() - 1) : path;
}

std::string DirectoryOfPath(const std::string& path) {
  // Dropping one trailing separator first makes "a/b/" give "a/" instead of itself; "/" shrinks to
  // nothing and so has no folder.
  const std::string trimmed = DropTrailingSeparator(path);
  const size_t last = trimmed.rfind(kSeparator);
  return last == std::string::npos ? std::string() : trimmed.substr(0, last + 1);
}

std::string ModuleDirectory() { return DirectoryOfPath(ModuleFileName()); }

std::string PathBesideProgram(const std::string& hostFileName) {
  const std::string folder = ModuleDirectory();
  return folder.empty() ? std::string() : folder + platform::HostFileName(hostFileName);
}

}  // namespace stav
