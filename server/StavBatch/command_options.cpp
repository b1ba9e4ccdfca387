/*
 * Works on one flat command string instead of an argument vector, because what is left after the
 * options are taken out is itself the command. Consumed characters are overwritten with blanks, so
 * the string keeps its length and a scan in progress keeps its position. ApplyDirectoryOption
 * finds an option with IsOptionAt and takes its folder with ExtractToken; ParseDataSpaceOption
 * only reads.
 */
#include "command_options.h"

#include <cctype>
#include <climits>

#include "platform/process.h"

namespace stav {

std::string SkipProgramName(const std::string& commandLine) {
  size_t i = 0;
  bool quoted = false;
  for (; i < commandLine.size(); ++i) {
    if (commandLine[i] == '"') quoted = !quoted;
    else if (commandLine[i] == ' ' && !quoted) break;
  }
  while (i < commandLine.size() && commandLine[i] == ' ') ++i;
  return commandLine.substr(i);
}

bool IsOptionAt(const std::string& text, size_t pos, char letter) {
  if (pos + 1 >= text.size() || text[pos] != '/' ||
      std::toupper(static_cast<unsigned char>(text[pos + 1])) != letter)
    return false;
  if (pos > 0 && text[pos - 1] != ' ') return false;
  if (pos + 2 == text.size() || text[pos + 2] == ' ') return true;
  return letter == 'D' && (text[pos + 2] == '=' || text[pos + 2] == '"');
}

namespace {

// An int in the manner of "%d" (leading white space, a sign, digits), with
// an out-of-range number taken as no number.
bool ReadInt(const char* text, int* value) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  long long number = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    number = number * 10 + (*text - '0');
    // Stopping above INT_MAX + 1 keeps the long long from overflowing on a long run of digits;
    // 2147483648 itself must pass here so that -2147483648 can still be read.
    if (number > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) number = -number;
  if (number > INT_MAX || number < INT_MIN) return false;
  *value = static_cast<int>(number);
  return true;
}

}  // namespace

int ParseDataSpaceOption(const std::string& text, int registryValue) {
  bool found = false, read = false;
  int number = 0;
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    if ((text[i] == 'S' || text[i] == 's') && text[i + 1] == '=' && (i == 0 || text[i - 1] == ' ')) {
      found = true;
      // A later S= replaces the outcome of an earlier one even when its number cannot be read:
      // "S=50 run s=x" ends with read false and gives registryValue.
      read = ReadInt(text.c_str() + i + 2, &number);
    }
  }
  return found && read && number > 0 ? number : registryValue;
}

size_t ExtractToken(std::string& text, size_t from, std::string* destination) {
  destination->clear();
  size_t i = from;
  while (i < text.size() && text[i] == ' ') ++i;
  bool quoted = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' && !quoted) break;
    if (c == '"') quoted = !quoted;
    else *destination += c;
    text[i] = ' ';
  }
  return destination->size();
}

DirectoryOption ApplyDirectoryOption(std::string& text, std::string* folder) {
  std::string token;
  bool any = false;
  // A /D that ends the text has no folder after it and fails this bound, so "read /data/x /D"
  // comes back unchanged.
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    if (!IsOptionAt(text, i, 'D')) continue;
    ExtractToken(text, i + 2, &token);
    text[i] = text[i + 1] = ' ';
    any = true;
  }
  if (!any || token.empty()) return DirectoryOption::None;
  if (token[0] == '=') token.erase(0, 1);
  if (token.empty()) return DirectoryOption::None;
  *folder = token;
  return platform::ChangeCurrentFolder(token) ? DirectoryOption::Changed : DirectoryOption::Failed;
}

}  // namespace stav
