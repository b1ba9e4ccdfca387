// Finding the windows of the host system's server, graphics viewer and
// client. Each finder keeps the window it found while that window lives and
// keeps its class; otherwise it searches again by class and titles.
#pragma once

#include "platform/window_system.h"

namespace stav {

platform::WindowHandle FindServerWindow();
platform::WindowHandle FindViewerWindow();
platform::WindowHandle FindClientWindow();

// Drops the cached windows (tests).
void ForgetWindows();

}  // namespace stav
