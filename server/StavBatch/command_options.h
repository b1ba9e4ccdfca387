// The batch command text and its options: /C (command around the clipboard
// text), /Q (quiet), /D (current folder) and S= (real data-space size).
//
// An option counts only at the start of a token (the text's start or after a
// blank) and only when the token ends after its two letters (/D may also go
// on with "=" or a double quote; S= with its number), so paths such as
// "/data" or "/home/u/code" in a command are never taken for options.
#pragma once

#include <string>

namespace stav {

// The command text: what follows the program name in the command line.
std::string SkipProgramName(const std::string& commandLine);

// The option letter (either case) stands at `pos` as an option.
bool IsOptionAt(const std::string& text, size_t pos, char letter);

// The real data-space size: the number after the last S= or s=, when it was
// read and is positive; else `registryValue`. The option stays in the text.
int ParseDataSpaceOption(const std::string& text, int registryValue);

// Copies the next token from `from` on into `destination`: leading blanks
// skipped, up to the first blank outside double quotes, quotes dropped. The
// consumed characters are blanked out. Returns the token's length.
size_t ExtractToken(std::string& text, size_t from, std::string* destination);

enum class DirectoryOption { None, Changed, Failed };

// Blanks out every /D option with its folder token and makes the last folder
// (one leading "=" dropped) the current folder; `folder` receives its name.
DirectoryOption ApplyDirectoryOption(std::string& text, std::string* folder);

}  // namespace stav
