#pragma once
// The platform message box behind the library's message gate. The host
// system's box is replaced by a handler: the default one writes the question
// to standard error and, for a yes/no question, reads the answer from the
// terminal when standard input is one; otherwise it gives the default answer.
#include <cstdio>
#include <functional>

// Button sets, icons and answers, with the values the library's callers use.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONHAND = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

namespace orv {

using MessageBoxHandler =
    std::function<int(void* owner, const char* text, const char* caption, unsigned type)>;

// The answer given when nobody is asked: Yes for a yes/no question, else OK.
inline int DefaultMessageBoxAnswer(unsigned type) { return (type & MB_YESNO) ? IDYES : IDOK; }

// Shows a message box through the installed handler and returns its answer.
int PlatformMessageBox(void* owner, const char* text, const char* caption, unsigned type);

// Replaces the handler; an empty function restores the terminal handler.
void SetMessageBoxHandler(MessageBoxHandler handler);

// The stream of the gate-off lines (standard error unless replaced).
std::FILE* GateErrorStream();
void SetGateErrorStream(std::FILE* stream);  // null restores stderr

}  // namespace orv
