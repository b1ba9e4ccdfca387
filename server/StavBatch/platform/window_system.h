// The windows of the host system's other programs (client, server, graphics
// viewer). None exist on this platform: the system's layer finds no window,
// and messages to no window go nowhere. Tests install a layer of their own.
#pragma once

#include <cstdint>
#include <string>

namespace stav::platform {

using WindowHandle = std::uintptr_t;  // 0: no window

constexpr unsigned WM_COPYDATA = 0x004A;

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // A window of that class and title (any title when `title` is null); 0 when none.
  virtual WindowHandle FindWindow(const char* windowClass, const char* title) = 0;
  virtual bool IsWindow(WindowHandle window) = 0;
  // The window's class name, at most `capacity` - 1 characters.
  virtual std::string ClassName(WindowHandle window, size_t capacity) = 0;
  // Window 0 posts to the program's own message queue.
  virtual bool PostMessage(WindowHandle window, unsigned message, std::intptr_t wParam,
                           std::intptr_t lParam) = 0;
  // WM_COPYDATA: `from` is the sending window, the block is dwData, cbData, data.
  virtual void SendCopyData(WindowHandle window, WindowHandle from, std::intptr_t dwData,
                            const void* data, int cbData) = 0;
};

WindowSystem& Windows();
// Null restores the system's layer.
void SetWindowSystem(WindowSystem* windows);

}  // namespace stav::platform
