#pragma once
// The one gate of every message the library shows. Gate on: a message box and
// its answer. Gate off: MessageBoxOrStderr writes "caption : text" as a line
// on standard error, the run windows' boxes stay silent, and both answer Yes to
// a yes/no question and OK to anything else.
#include "platform/message_box.h"

void SetPopupsEnabled(bool enabled);
bool PopupsEnabled();

int MessageBoxOrStderr(void* owner, const char* text, const char* caption, unsigned type);
