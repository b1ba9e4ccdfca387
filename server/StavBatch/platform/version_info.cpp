/*
 * Reads a version file line by line and hands over the result only when it holds a well-formed
 * version.
 */
#include "platform/version_info.h"

#include <cstdlib>
#include <fstream>

namespace stav::platform {

namespace {

// Wants four numbers up to 65535 with dots between them and nothing after: "18.1" fails for want
// of its second dot.
bool ParseVersion(const std::string& text, unsigned parts[4]) {
  const char* p = text.c_str();
  for (int i = 0; i < 4; ++i) {
    // strtoul itself would accept leading blanks and a sign.
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    const unsigned long number = std::strtoul(p, &end, 10);
    if (number > 0xffff) return false;
    parts[i] = static_cast<unsigned>(number);
    p = end;
    if (i < 3) {
      if (*p != '.') return false;
      ++p;
    }
  }
  return *p == '\0';
}

}  // namespace

bool ReadFileVersionInfo(const std::string& file, FileVersionInfo* info) {
  if (file.empty() || file[0] != '/') return false;
  std::ifstream in(file + ".version");
  if (!in) return false;
  FileVersionInfo read;
  bool hasVersion = false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, 12, "FileVersion=") == 0) {
      // With several such lines the last one decides, even if it is malformed.
      hasVersion = ParseVersion(line.substr(12), read.parts);
    } else if (line.compare(0, 13, "SpecialBuild=") == 0) {
      read.hasSpecialBuild = true;
      read.specialBuild = line.substr(13);
    }
  }
  if (!hasVersion) return false;
  *info = read;
  return true;
}

}  // namespace stav::platform
