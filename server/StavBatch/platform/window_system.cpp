/*
 * Gives the program its window layer through a replaceable pointer, which starts at a layer
 * without windows.
 */
#include "platform/window_system.h"

namespace stav::platform {

namespace {

class NoWindows : public WindowSystem {
 public:
  WindowHandle FindWindow(const char*, const char*) override { return 0; }
  bool IsWindow(WindowHandle) override { return false; }
  std::string ClassName(WindowHandle, size_t) override { return std::string(); }
  bool PostMessage(WindowHandle, unsigned, std::intptr_t, std::intptr_t) override {
    return false;
  }
  void SendCopyData(WindowHandle, WindowHandle, std::intptr_t, const void*, int) override {}
};

NoWindows g_noWindows;
WindowSystem* g_windows = &g_noWindows;

}  // namespace

WindowSystem& Windows() { return *g_windows; }

// The pointer is stored, not owned: an installed layer must live until another call replaces it.
void SetWindowSystem(WindowSystem* windows) { g_windows = windows ? windows : &g_noWindows; }

}  // namespace stav::platform
