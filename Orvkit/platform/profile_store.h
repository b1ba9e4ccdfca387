#pragma once
// The application profile in which a run window remembers its position
// (section "DLL", binary entry "WindowPlacement"). The default store keeps the
// entries in memory for the life of the process; tests install their own.
#include <map>
#include <string>
#include <vector>

namespace orv {

class ProfileStore {
 public:
  virtual ~ProfileStore() = default;
  // False when the entry does not exist.
  virtual bool GetProfileBinary(const char* section, const char* entry, std::vector<unsigned char>& data) = 0;
  // True when the entry was written.
  virtual bool WriteProfileBinary(const char* section, const char* entry, const void* data, unsigned size) = 0;
};

class MemoryProfileStore : public ProfileStore {
 public:
  bool GetProfileBinary(const char* section, const char* entry, std::vector<unsigned char>& data) override;
  bool WriteProfileBinary(const char* section, const char* entry, const void* data, unsigned size) override;
  void Clear() { entries_.clear(); }
  bool failWrites = false;
  int writes = 0;

 private:
  std::map<std::string, std::vector<unsigned char>> entries_;
};

ProfileStore& CurrentProfileStore();
void SetProfileStore(ProfileStore* store);  // null restores the process store

}  // namespace orv
