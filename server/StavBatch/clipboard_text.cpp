/*
 * Moves text between the system clipboard and the program through local buffers, so the caller's
 * string is assigned only after a successful read and the clipboard is written only after the file
 * was read.
 */
#include "clipboard_text.h"

#include <new>

#include "platform/clipboard.h"
#include "platform/file_io.h"

namespace stav {

int ReadClipboardText(std::string* text) {
  try {
    std::string bytes;
    const int status = platform::SystemClipboard().ReadText(&bytes);
    if (status != 0) return status;
    *text = std::move(bytes);
    return 0;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

bool CopyFileToClipboard(const std::string& name) {
  std::string content;
  if (!platform::ReadWholeFile(name, &content)) return false;
  return platform::SystemClipboard().WriteText(content);
}

}  // namespace stav
