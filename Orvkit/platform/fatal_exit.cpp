/*
 * Ends the process after giving the hook the code and message, writing the text to standard error
 * and removing pending files.
 */
#include "platform/fatal_exit.h"

#include "platform/pending_file.h"

#include <cstdio>
#include <cstdlib>

namespace orv {
namespace {

FatalExitHook& Hook() {
  static FatalExitHook hook;
  return hook;
}

}  // namespace

void FatalExit(int code, const char* text, const char* caption) {
  const char* message = text ? text : "";
  const FatalExitHook& hook = Hook();
  // A hook that throws leaves here, so nothing is printed or removed and the process goes on.
  if (hook) hook(code, message);
  std::fprintf(stderr, "%s : %s\n", caption ? caption : "", message);
  std::fflush(stderr);
  RemovePendingFile();
  std::exit(code);
}

void SetFatalExitHook(FatalExitHook hook) { Hook() = std::move(hook); }

}  // namespace orv
