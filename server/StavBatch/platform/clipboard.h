// The desktop clipboard's text. Where a clipboard tool of the desktop is on
// the PATH (wl-paste/wl-copy under Wayland, xclip or xsel under X) it is
// started with a fixed argument vector; without a desktop the clipboard holds
// no text. The environment variable STAVBATCH_CLIPBOARD_FILE names a file
// that stands in for the clipboard (used by the tests).
#pragma once

#include <string>
#include <vector>

namespace stav::platform {

constexpr int kClipboardNoText = -2;
constexpr int kClipboardError = -3;

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // 0 with the text's bytes, kClipboardNoText or kClipboardError.
  virtual int ReadText(std::string* text) = 0;
  // Replaces the clipboard's content by the text.
  virtual bool WriteText(const std::string& text) = 0;
};

// A file as the clipboard: missing or empty means no text; written whole
// through a temporary file and a rename.
class FileClipboard : public Clipboard {
 public:
  explicit FileClipboard(std::string path);
  int ReadText(std::string* text) override;
  bool WriteText(const std::string& text) override;

 private:
  std::string path_;
};

// A clipboard tool: `readArgs` prints the text, `writeArgs` takes it on its
// standard input. args[0] is the tool's full path.
class ToolClipboard : public Clipboard {
 public:
  ToolClipboard(std::vector<std::string> readArgs, std::vector<std::string> writeArgs);
  int ReadText(std::string* text) override;
  bool WriteText(const std::string& text) override;

 private:
  std::vector<std::string> readArgs_;
  std::vector<std::string> writeArgs_;
};

Clipboard& SystemClipboard();
// Null restores the clipboard chosen from the environment.
void SetClipboard(Clipboard* clipboard);

// The full path of a program in an absolute folder of the PATH, or empty.
std::string FindProgramOnPath(const std::string& name);

}  // namespace stav::platform
