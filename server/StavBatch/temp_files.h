// The temporary files of the clipboard mode: "<folder>/<prefix><counter>.TMP".
#pragma once

#include <string>

namespace stav {

// Names are built in a 127-character buffer: longer ones are refused.
constexpr size_t kTempNameCapacity = 127;

// Creates a new empty file (mode 0600, created exclusively, links never
// followed) in the temporary folder under the next free counter value and
// returns that value, or -1 when no file could be made: the folder's name is
// too long or holds a blank (the engine takes the names blank-separated), the
// folder cannot be written, or all 65536 names are taken.
long MakeTempFile(const char* prefix, std::string* name);

// The counter after `counter`: 0xffff wraps to 0.
unsigned NextTempFileCounter(unsigned counter);
void SetTempFileCounter(unsigned counter);

}  // namespace stav
