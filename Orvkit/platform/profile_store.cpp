/*
 * Keeps binary profile entries in a map under a combined section and entry key, and hands out
 * either the installed store or a process-wide memory store.
 */
#include "platform/profile_store.h"

namespace orv {
namespace {

ProfileStore* g_Store = nullptr;

std::string Key(const char* section, const char* entry) {
  // The line break keeps the parts apart: "a" with "bc" and "ab" with "c" give different keys.
  return std::string(section ? section : "") + '\n' + (entry ? entry : "");
}

}  // namespace

bool MemoryProfileStore::GetProfileBinary(const char* section, const char* entry,
                                          std::vector<unsigned char>& data) {
  auto it = entries_.find(Key(section, entry));
  if (it == entries_.end()) return false;
  data = it->second;
  return true;
}

bool MemoryProfileStore::WriteProfileBinary(const char* section, const char* entry, const void* data,
                                            unsigned size) {
  // Counted before the failure check, so refused writes count too.
  ++writes;
  if (failWrites) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  entries_[Key(section, entry)] = std::vector<unsigned char>(bytes, bytes + size);
  return true;
}

ProfileStore& CurrentProfileStore() {
  static MemoryProfileStore store;
  return g_Store ? *g_Store : store;
}

void SetProfileStore(ProfileStore* store) { g_Store = store; }

}  // namespace orv
