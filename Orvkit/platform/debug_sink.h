#pragma once
// The debugger output of the host platform. By default it goes nowhere, or to
// standard error when ORVKIT_DEBUG_OUTPUT is set in the environment; tests can
// capture it.
#include <functional>

namespace orv {

using DebugSinkHook = std::function<void(const char* text)>;

void DebugOutput(const char* text);

// Replaces the sink; an empty function restores the default.
void SetDebugSink(DebugSinkHook hook);

}  // namespace orv
