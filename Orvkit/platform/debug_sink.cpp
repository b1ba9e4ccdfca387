/*
 * Passes a text to the installed hook if there is one, otherwise to standard error when the
 * environment asks for it, otherwise nowhere.
 */
#include "platform/debug_sink.h"

#include <cstdio>
#include <cstdlib>

namespace orv {
namespace {

DebugSinkHook& Hook() {
  static DebugSinkHook hook;
  return hook;
}

bool EchoToStderr() {
  // Read once, at first use; later changes to the environment have no effect.
  static const bool echo = std::getenv("ORVKIT_DEBUG_OUTPUT") != nullptr;
  return echo;
}

}  // namespace

void DebugOutput(const char* text) {
  if (text == nullptr) return;
  const DebugSinkHook& hook = Hook();
  if (hook) {
    hook(text);
  } else if (EchoToStderr()) {
    std::fputs(text, stderr);
  }
}

void SetDebugSink(DebugSinkHook hook) { Hook() = std::move(hook); }

}  // namespace orv
