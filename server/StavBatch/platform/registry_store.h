// A file-backed registry: keys with typed values, one text file per root.
//
// Keys exist on their own (a key can have no values); key paths and value
// names compare without regard to ASCII case; a key with subkeys cannot be
// deleted. The file lists "key <path>" lines, each followed by its
// "value <name> <type> <data>" lines; a DWORD reads "dword <decimal>", other
// types "<sz|type number> <bytes>" with "%XX" escapes for '%', blanks in
// names and control characters. Lines may end in CRLF. A line that does not
// parse (and the value lines below a key line that does not) is skipped by
// the reads and written back unchanged, at the top of the file, when the store
// is rewritten; the file is rewritten whole through a temporary file and a
// rename.
#pragma once

#include <string>
#include <vector>

namespace stav::platform {

enum class RegistryRoot { CurrentUser, LocalMachine };

constexpr unsigned REG_SZ = 1;
constexpr unsigned REG_DWORD = 4;

struct RegistryValue {
  std::string name;
  unsigned type = 0;
  std::string data;  // the value's bytes
};

class RegistryStore {
 public:
  explicit RegistryStore(RegistryRoot root);

  bool KeyExists(const std::string& path) const;
  // Creates the key and every missing key above it.
  bool CreateKey(const std::string& path);
  bool QueryValue(const std::string& path, const std::string& name, RegistryValue* value) const;
  // The key must exist and the name must not be empty.
  bool SetValue(const std::string& path, const std::string& name, unsigned type,
                const std::string& data);
  bool DeleteValue(const std::string& path, const std::string& name);
  // Fails when the key is missing or has subkeys.
  bool DeleteKey(const std::string& path);
  // The key's values in the order they were created; false when the key is missing.
  bool ListValues(const std::string& path, std::vector<RegistryValue>* values) const;

 private:
  RegistryRoot root_;
};

// The store file of a root: for the current user
// ${XDG_CONFIG_HOME:-$HOME/.config}/Pendrall/registry, for the machine
// /etc/Pendrall/registry. Tests set their own; an empty name restores the default.
std::string RegistryFile(RegistryRoot root);
void SetRegistryFile(RegistryRoot root, const std::string& file);

}  // namespace stav::platform
