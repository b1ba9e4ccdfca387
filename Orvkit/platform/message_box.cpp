/*
 * Routes a message box to the installed handler or, without one, to the terminal. It also holds
 * the replaceable stream for the gate lines.
 */
#include "platform/message_box.h"

#include <unistd.h>

#include <cctype>

namespace orv {
namespace {

MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}

std::FILE*& ErrorStream() {
  static std::FILE* stream = nullptr;
  return stream;
}

int TerminalMessageBox(void*, const char* text, const char* caption, unsigned type) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  // Unless it is a yes/no question with a terminal on standard input, the default answer is
  // returned at once, so an unattended run does not wait.
  if (!(type & MB_YESNO) || !isatty(STDIN_FILENO)) return DefaultMessageBoxAnswer(type);
  for (;;) {
    std::fputs("[y/n] ", stderr);
    std::fflush(stderr);
    char line[64];
    // End of input or a read error gives the default, Yes, instead of asking forever.
    if (!std::fgets(line, sizeof line, stdin)) return DefaultMessageBoxAnswer(type);
    // Only the first character counts, in either case; anything but y or n asks again.
    const int c = std::tolower(static_cast<unsigned char>(line[0]));
    if (c == 'y') return IDYES;
    if (c == 'n') return IDNO;
  }
}

}  // namespace

int PlatformMessageBox(void* owner, const char* text, const char* caption, unsigned type) {
  const MessageBoxHandler& handler = Handler();
  if (handler) return handler(owner, text, caption, type);
  return TerminalMessageBox(owner, text, caption, type);
}

void SetMessageBoxHandler(MessageBoxHandler handler) { Handler() = std::move(handler); }

std::FILE* GateErrorStream() { return ErrorStream() ? ErrorStream() : stderr; }

void SetGateErrorStream(std::FILE* stream) { ErrorStream() = stream; }

}  // namespace orv
