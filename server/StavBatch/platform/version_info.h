// Version resources of the files beside the program, read from a small text
// file "<file>.version" holding "FileVersion=18.1.0.0" and optionally
// "SpecialBuild=<text>".
#pragma once

#include <string>

namespace stav::platform {

struct FileVersionInfo {
  unsigned parts[4] = {0, 0, 0, 0};  // major, minor, build, revision
  bool hasSpecialBuild = false;
  std::string specialBuild;
};

// False when the file has no version (no version file, or one without a
// well-formed FileVersion line, or a name that is not absolute).
bool ReadFileVersionInfo(const std::string& file, FileVersionInfo* info);

}  // namespace stav::platform
