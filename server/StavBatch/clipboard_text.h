// The clipboard's text in and the engine's output out.
#pragma once

#include <string>

namespace stav {

// 0 with a copy of the clipboard's text; -1 no memory, -2 no text on the
// clipboard, -3 clipboard error.
int ReadClipboardText(std::string* text);

// Puts the file's content on the clipboard; false, with the clipboard
// untouched, when the file cannot be read.
bool CopyFileToClipboard(const std::string& name);

}  // namespace stav
