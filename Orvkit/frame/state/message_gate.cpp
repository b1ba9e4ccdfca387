/*
 * Sends a message to the platform's message box or, with popups off, to the gate's error stream,
 * where the caller gets a default answer at once.
 */
#include "frame/state/message_gate.h"

#include <cstdio>

#include "frame/state/shared_globals.h"

void SetPopupsEnabled(bool enabled) { g_PopupsEnabled = enabled; }

bool PopupsEnabled() { return g_PopupsEnabled; }

int MessageBoxOrStderr(void* owner, const char* text, const char* caption, unsigned type) {
  if (PopupsEnabled()) return orv::PlatformMessageBox(owner, text, caption, type);
  std::fprintf(orv::GateErrorStream(), "%s : %s\n", caption ? caption : "", text ? text : "");
  return orv::DefaultMessageBoxAnswer(type);
}
