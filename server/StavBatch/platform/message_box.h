// Message boxes without an owner window. This platform has no desktop to show
// them on: each box is one line "caption : text" on the error stream and is
// answered with its default button. Tests install a recorder.
#pragma once

#include <functional>
#include <string>

namespace stav::platform {

// Button sets, icons, placement and answers, with the values the host uses.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONHAND = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_SETFOREGROUND = 0x10000;
constexpr unsigned MB_TOPMOST = 0x40000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows the box and returns the answer.
int ShowMessageBox(const std::string& caption, const std::string& text, unsigned style);

// The answer of a box nobody is there to answer: OK, or Yes for a question.
int DefaultAnswer(unsigned style);

using MessageBoxHandler =
    std::function<int(const std::string& caption, const std::string& text, unsigned style)>;
// An empty handler restores the error-stream line.
void SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace stav::platform
