/*
 * Picks the mapping by suffix alone; a folder in front of the name is not treated separately.
 */
#include "platform/host_file_names.h"

#include <strings.h>

namespace stav::platform {

namespace {

bool EndsWithNoCase(const std::string& text, const char* suffix, size_t n) {
  // The strict comparison demands something before the suffix, so a bare ".dll" stays as it is.
  return text.size() > n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

}  // namespace

std::string HostFileName(const std::string& name) {
  if (EndsWithNoCase(name, ".dll", 4)) return "lib" + name.substr(0, name.size() - 4) + ".so";
  if (EndsWithNoCase(name, ".exe", 4)) return name.substr(0, name.size() - 4);
  return name;
}

}  // namespace stav::platform
