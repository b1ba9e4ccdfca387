/*
 * Reads and writes settings in the registry store under a path made of product, edition label,
 * component and subkey. InitRegistryFunctions fills g_state, from which the paths are built; the
 * calls that need it return kRegistryNotInitialised until it has succeeded. They check the state
 * first, then the arguments, then build the path and use a store opened for that call. Reads fall
 * back to the caller's default, while writes go through WriteValue, which creates missing keys.
 * The For variants switch the component for one call; the In variants choose the root and add one
 * more key level.
 */
#include "registry_settings.h"

#include <algorithm>
#include <cstring>

#include "edition_labels.h"
#include "module_paths.h"
#include "platform/file_io.h"
#include "platform/version_info.h"

namespace stav {

namespace {

using platform::RegistryRoot;
using platform::RegistryStore;
using platform::RegistryValue;

// One state for the whole process: a changed component or label moves the paths of all later
// calls.
RegistryState g_state;

// Size limits of the individual calls. ReadValue treats data above the first three as missing, the
// two enumeration limits cut names and data short, and a special build text above the last one is
// ignored.
constexpr size_t kReadIntBuffer = 99;
constexpr size_t kValueExistsBuffer = 199;
constexpr size_t kReadStringInBuffer = 399;
constexpr size_t kEnumNameCapacity = 255;
constexpr size_t kEnumDataCapacity = 999;
constexpr size_t kSpecialBuildCapacity = 255;

// Any product other than Larkfen gets the Stavrel base.
const char* ProductBase(int product) {
  return product == kProductLarkfen ? "Software\\Pendrall\\Larkfen" : "Software\\Pendrall\\Stavrel";
}

// Null means that the path has no component level, as for component 1.
const char* ComponentWord(int component) {
  return component == kComponentStavGraph ? "StavGraph"
         : component == kComponentServer  ? "Server"
                                          : nullptr;
}

// Product base, edition label and (components 2 and 3) the component's key.
std::string ProductKeyPath(const std::string& label, int component) {
  // For the server component of Stavrel this gives Software\Pendrall\Stavrel, the label and then
  // Server, joined by backslashes.
  std::string path = std::string(ProductBase(g_state.product)) + "\\" + label;
  if (const char* word = ComponentWord(component)) path += std::string("\\") + word;
  return path;
}

// The key path of a subkey; false when it would not fit the path buffer.
bool BuildPath(const char* subkey, std::string* path) {
  const std::string built = ProductKeyPath(g_state.label, g_state.component) + "\\" + subkey;
  // A path exactly as long as the capacity is already refused. `path` is written only on success.
  if (built.size() >= kRegistryPathCapacity) return false;
  *path = built;
  return true;
}

// The key is appended before the length is checked, so on false `path` may hold a path that is too
// long; callers must go by the result.
bool BuildPathBelow(const char* subkey, const char* key, std::string* path) {
  return BuildPath(subkey, path) && (*path += std::string("\\") + key).size() < kRegistryPathCapacity;
}

RegistryRoot RootOf(int machine) {
  return machine ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser;
}

// Stores the lowest byte first, the order in which the store reads and writes a DWORD: 42 becomes
// 2a 00 00 00. The step through unsigned keeps the shifts well defined for negative numbers.
std::string DwordBytes(int value) {
  const unsigned bits = static_cast<unsigned>(value);
  std::string data;
  for (int i = 0; i < 4; ++i) data += static_cast<char>((bits >> (8 * i)) & 0xff);
  return data;
}

// Reverses DwordBytes using the first four bytes. The caller must make sure there are that many.
int FromBytes(const std::string& data) {
  unsigned bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(data[i]);
  return static_cast<int>(bits);
}

// Copies the text up to its first NUL, at most size - 1 characters, and a NUL.
void CopyBounded(const std::string& text, char* buffer, int size) {
  // `size` must be at least 1, which the callers check; 0 would turn into a huge limit. With size
  // 3, "text" is copied as "te" and a NUL. strlen also drops the NUL that StringData stores with a
  // text.
  const size_t length = std::min(std::strlen(text.c_str()), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

// Data longer than `capacity` counts as missing, although `value` has been filled by then.
bool ReadValue(RegistryRoot root, const std::string& path, const char* name, size_t capacity,
               RegistryValue* value) {
  return RegistryStore(root).QueryValue(path, name, value) && value->data.size() <= capacity;
}

// Opens the key for writing, creating the product key and the key when missing.
// Writes one value; a value without a name is refused (5) before any key is made.
int WriteValue(RegistryRoot root, bool pathBuilt, const std::string& path, const char* name,
               unsigned type, const std::string& data) {
  if (name[0] == '\0') return kRegistrySetFailed;
  RegistryStore store(root);
  // The path's failure arrives as a flag and is tested after the name, so an empty name gives
  // kRegistrySetFailed even when the path is too long.
  if (!pathBuilt) return kRegistryCreateFailed;
  if (!store.KeyExists(path)) {
    std::string productKey;
    if (CreateProductKey(root, &productKey) != kRegistryDone || !store.CreateKey(path))
      return kRegistryCreateFailed;
  }
  return store.SetValue(path, name, type, data) ? kRegistryDone : kRegistrySetFailed;
}

// Stored texts carry their closing NUL, so an empty text is one byte of data.
std::string StringData(const char* text) { return std::string(text) + '\0'; }

// Sets the component, runs the call and puts the old component back, so that the ordinary
// functions can serve another component. The number is not checked here; one without a component
// word leads to the product key itself.
template <typename Call>
int WithComponent(int component, Call call) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  const int saved = g_state.component;
  g_state.component = component;
  const int status = call();
  g_state.component = saved;
  return status;
}

}  // namespace

// Returns 0 for Stavrel, 1 for Larkfen and 3 for neither. Stavrel is tested first and wins when
// both programs are there.
int DetectClientProgram() {
  if (platform::FileExists(PathBesideProgram("Stavrel.exe"))) return 0;
  if (platform::FileExists(PathBesideProgram("Larkfen.exe"))) return 1;
  return 3;
}

// Returns 1 when the special build text begins with "School", in this exact case, so "School 2"
// counts. A null name, a file without version or special build, and a text above the limit all
// give 0.
int IsSchoolBuild(const char* fileName) {
  if (!fileName) return 0;
  // A relative name is looked up beside the program, because ReadFileVersionInfo refuses names
  // that are not absolute.
  const std::string file = fileName[0] == '/' ? std::string(fileName) : PathBesideProgram(fileName);
  platform::FileVersionInfo info;
  if (!platform::ReadFileVersionInfo(file, &info) || !info.hasSpecialBuild ||
      info.specialBuild.size() > kSpecialBuildCapacity)
    return 0;
  return info.specialBuild.compare(0, 6, "School") == 0 ? 1 : 0;
}

// Returns 0 on success and 1 when the version cannot be read or has no label. g_state is written
// only after the checks have passed, so a failed call leaves an earlier successful state in force.
int InitRegistryFunctions(int component) {
  const std::string versionFile =
      component == kComponentServer ? PathBesideProgram("StavServer.dll") : ModuleFileName();
  // Larkfen uses the default label, so this branch needs no version file.
  if (DetectClientProgram() == 1) {
    g_state.product = kProductLarkfen;
    g_state.component = component;
    g_state.label = kDefaultEditionLabel;
    g_state.initialised = 1;
    return 0;
  }
  // The school mark is taken from the client program, while the version number comes from
  // versionFile, which is the server's library for the server component.
  const bool school = IsSchoolBuild("Stavrel.exe") == 1;
  platform::FileVersionInfo info;
  if (!platform::ReadFileVersionInfo(versionFile, &info)) return 1;
  const char* label = EditionLabel(static_cast<int>(info.parts[0]), school);
  // Major version 1 would leave the edition level of every path undefined:
  // the library stays uninitialised, as for any version without a label.
  if (!label) return 1;
  g_state.product = kProductStavrel;
  g_state.component = component;
  g_state.label = label;
  g_state.initialised = 1;
  return 0;
}

// Gives no status: without initialisation, with a null subkey or with a path that is too long,
// `buffer` keeps its old content.
void FormatRegistryPath(const char* subkey, std::string& buffer) {
  if (!g_state.initialised || !subkey) return;
  BuildPath(subkey, &buffer);
}

// The default is stored first and replaced only by a DWORD of exactly four bytes. A missing key,
// another type or a path that is too long therefore still returns kRegistryDone, and the caller
// cannot tell the default from a stored number.
int ReadRegistryInt(const char* subkey, const char* name, int defaultValue, int* value) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  if (!subkey || !name || !value) return kRegistryNullArgument;
  *value = defaultValue;
  std::string path;
  RegistryValue read;
  if (BuildPath(subkey, &path) &&
      ReadValue(RegistryRoot::CurrentUser, path, name, kReadIntBuffer, &read) &&
      read.type == platform::REG_DWORD && read.data.size() == 4)
    *value = FromBytes(read.data);
  return kRegistryDone;
}

int SetRegistryComponent(int component) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  // A number outside 1 to 3 is ignored, and the call still reports kRegistryDone.
  if (component >= 1 && component <= 3) g_state.component = component;
  return kRegistryDone;
}

// Creates the key of the current product, label and component together with the levels above it.
// `key` may be null and is set only on success.
int CreateProductKey(RegistryRoot root, std::string* key) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  const std::string path = ProductKeyPath(g_state.label, g_state.component);
  if (!RegistryStore(root).CreateKey(path)) return kRegistryCreateFailed;
  if (key) *key = path;
  return kRegistryDone;
}

// A version without a label leaves `buffer` as it was and still returns kRegistryDone. A caller
// that must notice this has to pass in an empty string and test it afterwards, as
// FormatEditionPath does.
int EditionLabelForVersion(int major, std::string* buffer) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  if (!buffer) return kRegistryNullArgument;
  if (const char* label = EditionLabel(major, IsSchoolBuild("Stavrel.exe") == 1)) *buffer = label;
  return kRegistryDone;
}

// Writes straight into the state, so a version without a label keeps the current one.
int SetEditionLabelForVersion(int major) {
  return EditionLabelForVersion(major, &g_state.label);
}

int SetDefaultLabel() {
  if (!g_state.initialised) return kRegistryNotInitialised;
  g_state.label = kDefaultEditionLabel;
  return kRegistryDone;
}

int CopyDefaultLabel(std::string* buffer) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  // A null buffer is accepted and simply gets nothing.
  if (buffer) *buffer = kDefaultEditionLabel;
  return kRegistryDone;
}

// Builds the product key of another version and component without changing g_state; only the
// product is taken from there. `buffer` keeps its content when the version has no label, and the
// result is not held against the path capacity.
int FormatEditionPath(int component, std::string* buffer, int major) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  if (!buffer) return kRegistryDone;
  std::string label;
  if (EditionLabelForVersion(major, &label) != kRegistryDone || label.empty())
    return kRegistryDone;
  *buffer = ProductKeyPath(label, component);
  return kRegistryDone;
}

int WriteRegistryString(const char* subkey, const char* name, const char* text) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  if (!subkey || !name || !text) return kRegistryNullArgument;
  std::string path;
  // The result is passed on instead of returned, so that WriteValue decides which error comes
  // first.
  const bool built = BuildPath(subkey, &path);
  return WriteValue(RegistryRoot::CurrentUser, built, path, name, platform::REG_SZ,
                    StringData(text));
}

int WriteRegistryInt(const char* subkey, const char* name, int value) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  if (!subkey || !name) return kRegistryNullArgument;
  std::string path;
  const bool built = BuildPath(subkey, &path);
  return WriteValue(RegistryRoot::CurrentUser, built, path, name, platform::REG_DWORD,
                    DwordBytes(value));
}

// On kRegistryDone the buffer holds a terminated text, cut to size - 1 characters if needed. Only
// values of type REG_SZ count, and their stored length is not limited, unlike in
// ReadRegistryStringIn.
int ReadRegistryString(const char* subkey, const char* name, const char* defaultText,
                       char* buffer, int size) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  if (!subkey || !name || !defaultText || !buffer || size <= 0) return kRegistryNullArgument;
  std::string path;
  RegistryValue read;
  if (BuildPath(subkey, &path) && RegistryStore(RegistryRoot::CurrentUser).QueryValue(path, name, &read) &&
      read.type == platform::REG_SZ)
    CopyBounded(read.data, buffer, size);
  else
    CopyBounded(defaultText, buffer, size);
  // A stored text that is empty, or begins with a NUL, gives way to the default as well.
  if (buffer[0] == '\0') CopyBounded(defaultText, buffer, size);
  return kRegistryDone;
}

// Each of the three results may be null. The longest data includes the closing NUL of a text,
// while the longest name is counted without one.
int QueryRegistryKeyInfo(const char* subkey, int* valueCount, int* longestData,
                         int* longestName) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  if (!subkey) return kRegistryNullArgument;
  std::string path;
  std::vector<RegistryValue> values;
  if (!BuildPath(subkey, &path) || !RegistryStore(RegistryRoot::CurrentUser).KeyExists(path))
    return kRegistryMissing;
  // The key was there a moment ago, so a failure here is reported as a different error from a
  // missing key.
  if (!RegistryStore(RegistryRoot::CurrentUser).ListValues(path, &values))
    return kRegistryInfoFailed;
  size_t data = 0, name = 0;
  for (const RegistryValue& value : values) {
    data = std::max(data, value.data.size());
    name = std::max(name, value.name.size());
  }
  if (valueCount) *valueCount = static_cast<int>(values.size());
  if (longestData) *longestData = static_cast<int>(data);
  if (longestName) *longestName = static_cast<int>(name);
  return kRegistryDone;
}

// The list is cleared only after the key has been read, so on an error it keeps its old entries.
int EnumerateRegistryValues(const char* subkey, std::vector<RegistryValueEntry>* entries) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  if (!subkey || !entries) return kRegistryNullArgument;
  std::string path;
  std::vector<RegistryValue> values;
  if (!BuildPath(subkey, &path) || !RegistryStore(RegistryRoot::CurrentUser).ListValues(path, &values))
    return kRegistryMissing;
  entries->clear();
  for (const RegistryValue& value : values) {
    RegistryValueEntry entry;
    // Names are cut to 255 bytes and data to 999. The lengths below are those of the cut text, so
    // they do not show that something was left out.
    entry.name = value.name.substr(0, kEnumNameCapacity);
    entry.data = value.data.substr(0, kEnumDataCapacity);
    entry.nameLength = static_cast<int>(entry.name.size());
    entry.dataLength = static_cast<int>(entry.data.size());
    entry.isDword = value.type == platform::REG_DWORD;
    entries->push_back(entry);
  }
  return kRegistryDone;
}

int WriteRegistryStringFor(const char* subkey, const char* name, const char* text, int component) {
  // Capturing by reference is fine because WithComponent runs the call before it returns.
  return WithComponent(component, [&] { return WriteRegistryString(subkey, name, text); });
}

int WriteRegistryIntFor(const char* subkey, const char* name, int value, int component) {
  return WithComponent(component, [&] { return WriteRegistryInt(subkey, name, value); });
}

int ReadRegistryStringFor(const char* subkey, const char* name, const char* defaultText,
                          char* buffer, int size, int component) {
  return WithComponent(component,
                       [&] { return ReadRegistryString(subkey, name, defaultText, buffer, size); });
}

int ReadRegistryIntFor(const char* subkey, const char* name, int defaultValue, int* value,
                       int component) {
  return WithComponent(component,
                       [&] { return ReadRegistryInt(subkey, name, defaultValue, value); });
}

// A missing key gives kRegistryMissing; a value missing from an existing key gives
// kRegistrySetFailed.
int DeleteRegistryValue(const char* subkey, const char* name) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  if (!subkey || !name) return kRegistryNullArgument;
  std::string path;
  RegistryStore store(RegistryRoot::CurrentUser);
  if (!BuildPath(subkey, &path) || !store.KeyExists(path)) return kRegistryMissing;
  return store.DeleteValue(path, name) ? kRegistryDone : kRegistrySetFailed;
}

// A key that is missing and a key that still has subkeys both give kRegistryMissing.
int DeleteRegistryKey(const char* subkey) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  if (!subkey) return kRegistryNullArgument;
  std::string path;
  RegistryStore store(RegistryRoot::CurrentUser);
  if (!BuildPath(subkey, &path)) return kRegistryMissing;
  // BuildPath puts a backslash before the subkey, so one is always found. For the subkey "A\B" the
  // key checked is the one ending in "A".
  const size_t cut = path.rfind('\\');
  if (!store.KeyExists(path.substr(0, cut))) return kRegistryMissing;
  return store.DeleteKey(path) ? kRegistryDone : kRegistryMissing;
}

// Accepts a value of any type, but one with more than 199 bytes of data is reported as missing.
int RegistryValueExists(const char* subkey, const char* name) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  if (!subkey || !name) return kRegistryNullArgument;
  std::string path;
  RegistryValue read;
  return BuildPath(subkey, &path) &&
                 ReadValue(RegistryRoot::CurrentUser, path, name, kValueExistsBuffer, &read)
             ? kRegistryDone
             : kRegistryMissing;
}

// A path too long to build is reported like a missing key.
int RegistryKeyExists(const char* subkey) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  if (!subkey) return kRegistryNullArgument;
  std::string path;
  return BuildPath(subkey, &path) && RegistryStore(RegistryRoot::CurrentUser).KeyExists(path)
             ? kRegistryDone
             : kRegistryMissing;
}

// `key` becomes one more level below `subkey`, and any nonzero `machine` selects the machine's
// store. Missing levels are created in that store.
int WriteRegistryStringIn(int machine, const char* subkey, const char* key, const char* name,
                          const char* text) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  if (!subkey || !key || !name || !text) return kRegistryNullArgument;
  std::string path;
  const bool built = BuildPathBelow(subkey, key, &path);
  return WriteValue(RootOf(machine), built, path, name, platform::REG_SZ, StringData(text));
}

int WriteRegistryIntIn(int machine, const char* subkey, const char* key, const char* name,
                       int value) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  if (!subkey || !key || !name) return kRegistryNullArgument;
  std::string path;
  const bool built = BuildPathBelow(subkey, key, &path);
  return WriteValue(RootOf(machine), built, path, name, platform::REG_DWORD, DwordBytes(value));
}

// Unlike ReadRegistryString this takes a value of any type, but treats one with more than 399
// bytes of data as missing.
int ReadRegistryStringIn(int machine, const char* subkey, const char* key, const char* name,
                         const char* defaultText, char* buffer, int size) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  if (!subkey || !key || !name || !defaultText || !buffer || size <= 0)
    return kRegistryNullArgument;
  std::string path;
  RegistryValue read;
  // Emptied first, so the test at the end gives the default both for a missing value and for an
  // empty one.
  buffer[0] = '\0';
  if (BuildPathBelow(subkey, key, &path) &&
      ReadValue(RootOf(machine), path, name, kReadStringInBuffer, &read))
    CopyBounded(read.data, buffer, size);
  if (buffer[0] == '\0') CopyBounded(defaultText, buffer, size);
  return kRegistryDone;
}

// Accepts any type with at least four bytes and uses the first four, where ReadRegistryInt insists
// on a DWORD of exactly four.
int ReadRegistryIntIn(int machine, const char* subkey, const char* key, const char* name,
                      int defaultValue, int* value) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  if (!subkey || !key || !name || !value) return kRegistryNullArgument;
  *value = defaultValue;
  std::string path;
  RegistryValue read;
  // A value shorter than four bytes has no int to give: the default stands.
  if (BuildPathBelow(subkey, key, &path) &&
      RegistryStore(RootOf(machine)).QueryValue(path, name, &read) && read.data.size() >= 4)
    *value = FromBytes(read.data);
  return kRegistryDone;
}

// kRegistryMissing means that the key of `subkey` itself is not there. Failures one level down,
// such as a missing key, one with subkeys or a path that is too long, give kRegistrySetFailed.
int DeleteRegistryKeyIn(int machine, const char* subkey, const char* key) {
  if (!g_state.initialised) return kRegistryNotInitialised;
  if (!subkey || !key) return kRegistryNullArgument;
  std::string path, below;
  RegistryStore store(RootOf(machine));
  if (!BuildPath(subkey, &path) || !store.KeyExists(path)) return kRegistryMissing;
  if (!BuildPathBelow(subkey, key, &below)) return kRegistrySetFailed;
  return store.DeleteKey(below) ? kRegistryDone : kRegistrySetFailed;
}

// Refers to the live state, so later changes show through the reference.
const RegistryState& CurrentRegistryState() { return g_state; }

// Puts the whole state back to its default values, the label and component included.
void ResetRegistryFunctions() { g_state = RegistryState(); }

}  // namespace stav
