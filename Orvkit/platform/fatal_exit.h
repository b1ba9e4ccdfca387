#pragma once
// The library's few process ends (a broken internal limit). By default the
// message goes to standard error as "caption : text" and the process exits with
// the code; tests install a hook that throws instead.
#include <functional>
#include <string>

namespace orv {

using FatalExitHook = std::function<void(int code, const std::string& text)>;

[[noreturn]] void FatalExit(int code, const char* text, const char* caption = "Fatal error");

// Replaces the hook; an empty function restores the default. A hook that
// returns still ends the process.
void SetFatalExitHook(FatalExitHook hook);

}  // namespace orv
