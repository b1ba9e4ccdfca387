/*
 * Holds each registry root as a text file and works on it through a sorted map of keys. Each
 * RegistryStore call loads the whole file into a fresh KeyTable and looks the key up in it; a call
 * that changes something writes the whole table back through Save. Nothing is cached between
 * calls, so a change to the file on disk is seen by the next call. The only shared state is the
 * pair of file names that SetRegistryFile can override.
 */
#include "platform/registry_store.h"

#include "platform/file_io.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace stav::platform {

namespace {

// Indexed by the numeric value of RegistryRoot, so the enum's values must stay 0 and 1. An empty
// entry selects the default file.
std::string g_files[2];

// The path keeps the spelling it was created with, for writing back; lookups use the lower-case
// form that serves as the map's key.
struct Key {
  std::string path;
  std::vector<RegistryValue> values;
};

// Keys by lower-case path, and the lines of the file that did not parse
// (kept as they were and written back first, before every key, so a value
// line of a broken key line never joins another key).
struct KeyTable : std::map<std::string, Key> {
  std::vector<std::string> unread;
};

// Changes only A to Z, so the result does not depend on the locale and the bytes of multi-byte
// characters pass through.
std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Writes as %XX the bytes that would break the line format: '%' itself, control characters such as
// a line end, and the blank where it would end a field. "a b%" becomes "a%20b%25" with escapeBlank
// and "a b%25" without it. Bytes from 0x80 up are written raw.
std::string Escape(const std::string& text, bool escapeBlank) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  // Unsigned, because a signed char would make bytes from 0x80 up negative: they would pass the
  // test for control characters and index kHex below its start.
  for (unsigned char c : text) {
    if (c == '%' || c < 0x20 || c == 0x7f || (escapeBlank && c == ' ')) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Returns -1 for a character that is not a hex digit. Both cases are accepted, though Escape
// writes lower case.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reverses Escape. On false, `out` holds the part decoded so far, so callers must drop it.
bool Unescape(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *out += text[i];
      continue;
    }
    // Both digits must be there: "%4" fails here, since 0 + 2 reaches its size of 2, while "%41"
    // goes on.
    if (i + 2 >= text.size()) return false;
    const int hi = HexDigit(text[i + 1]);
    const int lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    *out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// A DWORD is written as a decimal number only when it has exactly four bytes. One of another
// length falls through to the numeric form "4 <bytes>", so its bytes survive the round trip.
std::string EncodeValue(const RegistryValue& value) {
  std::string line = "value " + Escape(value.name, true) + " ";
  if (value.type == REG_DWORD && value.data.size() == 4) {
    unsigned long number = 0;
    // The lowest byte comes first in the data, so the loop starts at the last one: 2a 00 00 00
    // gives 42.
    for (int i = 3; i >= 0; --i) number = number * 256 + static_cast<unsigned char>(value.data[i]);
    return line + "dword " + std::to_string(number);
  }
  line += value.type == REG_SZ ? std::string("sz") : std::to_string(value.type);
  return line + " " + Escape(value.data, false);
}

// Splits at the first two blanks only, so further blanks belong to the data. The name must not be
// empty; missing data reads as empty text. On false, `value` may be partly filled.
bool DecodeValue(const std::string& rest, RegistryValue* value) {
  const size_t nameEnd = rest.find(' ');
  if (nameEnd == std::string::npos || nameEnd == 0) return false;
  if (!Unescape(rest.substr(0, nameEnd), &value->name)) return false;
  const size_t typeEnd = rest.find(' ', nameEnd + 1);
  const std::string type = rest.substr(nameEnd + 1, typeEnd == std::string::npos
                                                        ? std::string::npos
                                                        : typeEnd - nameEnd - 1);
  const std::string data = typeEnd == std::string::npos ? std::string() : rest.substr(typeEnd + 1);
  if (type == "dword") {
    char* end = nullptr;
    // strtoll leaves errno alone on success, so an old ERANGE would otherwise reject a good
    // number.
    errno = 0;
    const long long number = std::strtoll(data.c_str(), &end, 10);
    // Takes both signed and unsigned spellings of 32 bits: -2 and 4294967294 both end up as fe ff
    // ff ff.
    if (data.empty() || *end != '\0' || errno == ERANGE || number < -2147483648LL ||
        number > 4294967295LL)
      return false;
    const unsigned long bits = static_cast<unsigned long>(number) & 0xffffffffUL;
    value->type = REG_DWORD;
    value->data.clear();
    for (int i = 0; i < 4; ++i) value->data += static_cast<char>((bits >> (8 * i)) & 0xff);
    return true;
  }
  if (type == "sz") {
    value->type = REG_SZ;
  } else {
    char* end = nullptr;
    const unsigned long number = std::strtoul(type.c_str(), &end, 10);
    // A type above 32 bits is refused, because the cast below would cut it to a different type.
    if (type.empty() || *end != '\0' || number > 0xffffffffUL) return false;
    value->type = static_cast<unsigned>(number);
  }
  return Unescape(data, &value->data);
}

// Reads the store; a missing file is an empty store. A line that does not
// parse is kept aside and skipped, with the value lines below a broken key
// line; the rest of the store stays readable. Lines may end in CRLF.
bool Load(RegistryRoot root, KeyTable* keys) {
  keys->clear();
  // The map's own clear() does not touch this member.
  keys->unread.clear();
  const std::string file = RegistryFile(root);
  if (file.empty()) return false;
  std::string bytes;
  // Only a file that does not exist counts as empty. Any other read error fails the load, so
  // callers stop before Save could replace a store they have not read.
  if (!ReadWholeFile(file, &bytes)) return errno == ENOENT;
  std::istringstream in(bytes);
  std::string line;
  Key* current = nullptr;
  while (std::getline(in, line)) {
    // Escape writes a carriage return inside data as %0d, so a raw one here belongs to the line
    // end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines and comments are not kept for the rewrite; Save writes its own heading.
    if (line.empty() || line[0] == '#') continue;
    std::string path;
    RegistryValue value;
    if (line.compare(0, 4, "key ") == 0) {
      // Cleared before parsing, so that after a broken key line the value lines below it find no
      // key and go to `unread`.
      current = nullptr;
      if (Unescape(line.substr(4), &path) && !path.empty()) {
        // A repeated key line finds the existing entry: its values are added to the earlier ones
        // and the last spelling of the path stays. The pointer remains valid because a std::map
        // does not move its entries on insertion.
        current = &(*keys)[Lower(path)];
        current->path = path;
        continue;
      }
    } else if (line.compare(0, 6, "value ") == 0 && current &&
               DecodeValue(line.substr(6), &value) && !value.name.empty()) {
      current->values.push_back(value);
      continue;
    }
    keys->unread.push_back(line);
  }
  return true;
}

// Creates each folder above the file, from the top down: "/a/b/registry" makes "/a" and then
// "/a/b". The search starts at 1 to pass over the root's slash, and folders that exist already are
// fine.
bool MakeFolders(const std::string& file) {
  for (size_t pos = file.find('/', 1); pos != std::string::npos; pos = file.find('/', pos + 1)) {
    const std::string folder = file.substr(0, pos);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Keys are written in the order of their lower-case paths, values in the order they have within
// their key.
bool Save(RegistryRoot root, const KeyTable& keys) {
  const std::string file = RegistryFile(root);
  if (file.empty() || !MakeFolders(file)) return false;
  std::ostringstream text;
  text << "# Registry store of the Stavrel batch host\n";
  for (const std::string& line : keys.unread) text << line << "\n";
  for (const auto& entry : keys) {
    // Blanks stay as they are because the path runs to the end of the line; a value's name is
    // followed by more fields and needs them escaped.
    text << "key " << Escape(entry.second.path, false) << "\n";
    for (const RegistryValue& value : entry.second.values) text << EncodeValue(value) << "\n";
  }
  return ReplaceFileAtomically(file, text.str());
}

// The pointer leads into `keys` and is good only while that table lives and the key is not erased.
Key* FindKey(KeyTable& keys, const std::string& path) {
  const auto it = keys.find(Lower(path));
  return it == keys.end() ? nullptr : &it->second;
}

// Returns the first match, or end(). The iterator is lost once the key's values are added to or
// erased.
std::vector<RegistryValue>::iterator FindValue(Key* key, const std::string& name) {
  const std::string lower = Lower(name);
  for (auto it = key->values.begin(); it != key->values.end(); ++it)
    if (Lower(it->name) == lower) return it;
  return key->values.end();
}

// Ignores relative folders in the environment and falls back from HOME to the user's entry in the
// password database. An empty result means no absolute home is known; Load and Save then fail.
std::string DefaultFile(RegistryRoot root) {
  if (root == RegistryRoot::LocalMachine) return "/etc/Pendrall/registry";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/Pendrall/registry";
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* user = getpwuid(getuid());
    home = user ? user->pw_dir : nullptr;
  }
  if (!home || home[0] != '/') return std::string();
  return std::string(home) + "/.config/Pendrall/registry";
}

}  // namespace

std::string RegistryFile(RegistryRoot root) {
  const std::string& file = g_files[static_cast<int>(root)];
  return file.empty() ? DefaultFile(root) : file;
}

// Also affects stores that already exist, since the name is looked up on each load and save.
void SetRegistryFile(RegistryRoot root, const std::string& file) {
  g_files[static_cast<int>(root)] = file;
}

RegistryStore::RegistryStore(RegistryRoot root) : root_(root) {}

// The empty path stands for the root itself and exists even when the file cannot be read.
bool RegistryStore::KeyExists(const std::string& path) const {
  KeyTable keys;
  return path.empty() || (Load(root_, &keys) && FindKey(keys, path));
}

// Walks the path one backslash at a time: "A\B\C" checks "A", "A\B" and "A\B\C". The file is
// rewritten only if one of them was missing.
bool RegistryStore::CreateKey(const std::string& path) {
  KeyTable keys;
  if (path.empty() || !Load(root_, &keys)) return false;
  bool changed = false;
  for (size_t end = path.find('\\'); ; end = path.find('\\', end + 1)) {
    const std::string prefix = path.substr(0, end);
    if (!prefix.empty() && !FindKey(keys, prefix)) {
      keys[Lower(prefix)].path = prefix;
      changed = true;
    }
    // Must come before the loop's step: npos + 1 wraps to 0 and would start the search again.
    if (end == std::string::npos) break;
  }
  return !changed || Save(root_, keys);
}

// `value` is left alone when the result is false, which also covers a store that cannot be read.
bool RegistryStore::QueryValue(const std::string& path, const std::string& name,
                               RegistryValue* value) const {
  KeyTable keys;
  Key* key = Load(root_, &keys) ? FindKey(keys, path) : nullptr;
  if (!key) return false;
  const auto found = FindValue(key, name);
  if (found == key->values.end()) return false;
  *value = *found;
  return true;
}

bool RegistryStore::SetValue(const std::string& path, const std::string& name, unsigned type,
                             const std::string& data) {
  // A value needs a name: the store could not read it back.
  if (name.empty()) return false;
  KeyTable keys;
  Key* key = Load(root_, &keys) ? FindKey(keys, path) : nullptr;
  if (!key) return false;
  auto found = FindValue(key, name);
  if (found == key->values.end()) {
    // A new value goes to the end, while an existing one keeps its place and the spelling of its
    // name.
    key->values.push_back(RegistryValue{name, type, data});
  } else {
    found->type = type;
    found->data = data;
  }
  return Save(root_, keys);
}

bool RegistryStore::DeleteValue(const std::string& path, const std::string& name) {
  KeyTable keys;
  Key* key = Load(root_, &keys) ? FindKey(keys, path) : nullptr;
  if (!key) return false;
  auto found = FindValue(key, name);
  if (found == key->values.end()) return false;
  key->values.erase(found);
  return Save(root_, keys);
}

bool RegistryStore::DeleteKey(const std::string& path) {
  KeyTable keys;
  if (!Load(root_, &keys)) return false;
  const std::string lower = Lower(path);
  const auto it = keys.find(lower);
  if (it == keys.end()) return false;
  const std::string childPrefix = lower + "\\";
  // Looks for the first path at or after "p\" instead of the entry next to "p", because a sibling
  // such as "p!" sorts between a key and its subkeys.
  const auto child = keys.lower_bound(childPrefix);
  if (child != keys.end() && child->first.compare(0, childPrefix.size(), childPrefix) == 0)
    return false;
  keys.erase(it);
  return Save(root_, keys);
}

// A key without values gives true and an empty list; on false the list is left alone.
bool RegistryStore::ListValues(const std::string& path, std::vector<RegistryValue>* values) const {
  KeyTable keys;
  if (!Load(root_, &keys)) return false;
  const Key* key = FindKey(keys, path);
  if (!key) return false;
  *values = key->values;
  return true;
}

}  // namespace stav::platform
