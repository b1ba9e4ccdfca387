/*
 * Sends each box to an installed handler, whose answer is returned unchanged, or else prints it
 * and answers at once without waiting for anyone.
 */
#include "platform/message_box.h"

#include <cstdio>

namespace stav::platform {

namespace {

MessageBoxHandler& Handler() {
  // Created on first use, so it is ready even for calls made during static initialisation.
  static MessageBoxHandler handler;
  return handler;
}

// The text on one line: surrounding line breaks dropped, inner ones blanks.
std::string OneLine(const std::string& text) {
  const size_t first = text.find_first_not_of("\r\n");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of("\r\n");
  std::string line = text.substr(first, last - first + 1);
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line;
}

}  // namespace

int DefaultAnswer(unsigned style) {
  // The low four bits hold the button set: MB_YESNO | MB_ICONQUESTION is 0x24, which leaves 0x4
  // and answers IDYES.
  const unsigned buttons = style & 0xf;
  return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}

int ShowMessageBox(const std::string& caption, const std::string& text, unsigned style) {
  if (Handler()) return Handler()(caption, text, style);
  std::fprintf(stderr, "%s : %s\n", caption.c_str(), OneLine(text).c_str());
  std::fflush(stderr);
  return DefaultAnswer(style);
}

void SetMessageBoxHandler(MessageBoxHandler handler) { Handler() = std::move(handler); }

}  // namespace stav::platform
