// The batch host's settings library: settles the product and edition at
// start-up and reads, writes, tests and deletes registry values below
//   Software\Pendrall\<Stavrel|Larkfen>\<edition label>[\Server|\StavGraph]\<subkey>
// Every member returns a status code.
#pragma once

#include <string>
#include <vector>

#include "platform/registry_store.h"

namespace stav {

enum RegistryStatus {
  kRegistryDone = 0,            // also a read that fell back to its default
  kRegistryNotInitialised = 1,
  kRegistryMissing = 2,         // key or value missing, or a key not deleted
  kRegistryNullArgument = 3,
  kRegistryCreateFailed = 4,
  kRegistrySetFailed = 5,
  kRegistryInfoFailed = 6,
};

enum RegistryProduct { kProductStavrel = 0, kProductLarkfen = 1 };
enum RegistryComponent { kComponentServer = 2, kComponentStavGraph = 3 };

// Paths are built in a 400-character buffer: longer ones are refused.
constexpr size_t kRegistryPathCapacity = 400;

struct RegistryValueEntry {
  std::string name;  // up to 255 characters
  std::string data;  // up to 999 bytes
  int nameLength = 0;
  int dataLength = 0;
  bool isDword = false;
};

int InitRegistryFunctions(int component);
// 0: Stavrel's client beside the program, 1: only Larkfen's, 3: neither.
int DetectClientProgram();
// 1 when the file's version marks an education build; a bare name is taken
// from the program's folder.
int IsSchoolBuild(const char* fileName);
// Leaves the buffer unchanged when not initialised or when the path is too long.
void FormatRegistryPath(const char* subkey, std::string& buffer);

int ReadRegistryInt(const char* subkey, const char* name, int defaultValue, int* value);
int SetRegistryComponent(int component);
int CreateProductKey(platform::RegistryRoot root, std::string* key);
int EditionLabelForVersion(int major, std::string* buffer);
int SetEditionLabelForVersion(int major);
int SetDefaultLabel();
int CopyDefaultLabel(std::string* buffer);
int FormatEditionPath(int component, std::string* buffer, int major);
int WriteRegistryString(const char* subkey, const char* name, const char* text);
int WriteRegistryInt(const char* subkey, const char* name, int value);
// Copies at most size - 1 characters and a NUL.
int ReadRegistryString(const char* subkey, const char* name, const char* defaultText,
                       char* buffer, int size);
int QueryRegistryKeyInfo(const char* subkey, int* valueCount, int* longestData,
                         int* longestName);
int EnumerateRegistryValues(const char* subkey, std::vector<RegistryValueEntry>* entries);
int WriteRegistryStringFor(const char* subkey, const char* name, const char* text, int component);
int WriteRegistryIntFor(const char* subkey, const char* name, int value, int component);
int ReadRegistryStringFor(const char* subkey, const char* name, const char* defaultText,
                          char* buffer, int size, int component);
int ReadRegistryIntFor(const char* subkey, const char* name, int defaultValue, int* value,
                       int component);
int DeleteRegistryValue(const char* subkey, const char* name);
int DeleteRegistryKey(const char* subkey);
int RegistryValueExists(const char* subkey, const char* name);
int RegistryKeyExists(const char* subkey);
int WriteRegistryStringIn(int machine, const char* subkey, const char* key, const char* name,
                          const char* text);
int WriteRegistryIntIn(int machine, const char* subkey, const char* key, const char* name,
                       int value);
int ReadRegistryStringIn(int machine, const char* subkey, const char* key, const char* name,
                         const char* defaultText, char* buffer, int size);
int ReadRegistryIntIn(int machine, const char* subkey, const char* key, const char* name,
                      int defaultValue, int* value);
int DeleteRegistryKeyIn(int machine, const char* subkey, const char* key);

// The library's state, for the tests.
struct RegistryState {
  int initialised = 0;
  int product = kProductStavrel;
  int component = 0;
  std::string label;
};
const RegistryState& CurrentRegistryState();
void ResetRegistryFunctions();

}  // namespace stav
