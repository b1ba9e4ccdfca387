/*
 * Makes uniquely named files by stepping a process-wide counter and trying to create each
 * candidate until one is new. The counter keeps its place between calls, so a later call goes on
 * from the last value tried.
 */
#include "temp_files.h"

#include <cstdio>

#include "platform/temp_folder.h"

namespace stav {

namespace {
unsigned g_tempFileCounter = 0;
constexpr unsigned kCounterValues = 0x10000;
}  // namespace

unsigned NextTempFileCounter(unsigned counter) { return counter >= 0xffff ? 0 : counter + 1; }

void SetTempFileCounter(unsigned counter) { g_tempFileCounter = counter; }

long MakeTempFile(const char* prefix, std::string* name) {
  std::string folder = platform::TemporaryFolder();
  // The root is cut to nothing because the slash is added below; "/" would otherwise give
  // "//name".
  if (folder == "/") folder.clear();
  if (folder.find(' ') != std::string::npos) return -1;
  for (unsigned attempt = 0; attempt < kCounterValues; ++attempt) {
    g_tempFileCounter = NextTempFileCounter(g_tempFileCounter);
    char number[16];
    std::snprintf(number, sizeof number, "%x", g_tempFileCounter);
    const std::string candidate = folder + "/" + prefix + number + ".TMP";
    if (candidate.size() > kTempNameCapacity) return -1;
    switch (platform::CreateNewFile(candidate)) {
      case platform::CreateResult::Created:
        *name = candidate;
        return static_cast<long>(g_tempFileCounter);
      case platform::CreateResult::Exists:
        // Only a taken name moves on to the next counter value; other failures end the search.
        continue;
      case platform::CreateResult::Failed:
        return -1;
    }
  }
  return -1;
}

}  // namespace stav
