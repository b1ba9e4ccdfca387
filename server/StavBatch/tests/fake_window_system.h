// An in-process window system for the tests: windows are created, closed
// and re-classed at will; posted messages and copy-data are recorded.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/window_system.h"

namespace stav::testing {

// Constructing one installs it as the process's window system and destroying it uninstalls it, so
// it must live as long as the code under test looks for windows. Tests change the window table
// directly and then read the recorded calls.
class FakeWindowSystem : public platform::WindowSystem {
 public:
  struct Window {
    std::string windowClass, title;
  };
  struct Message {
    platform::WindowHandle window;
    unsigned message;
    std::intptr_t wParam, lParam;
    bool operator==(const Message& o) const {
      return window == o.window && message == o.message && wParam == o.wParam && lParam == o.lParam;
    }
  };
  struct CopyData {
    platform::WindowHandle window, from;
    std::intptr_t dwData;
    std::string bytes;
  };

  FakeWindowSystem() { platform::SetWindowSystem(this); }
  ~FakeWindowSystem() override { platform::SetWindowSystem(nullptr); }

  platform::WindowHandle Create(const std::string& windowClass, const std::string& title) {
    // Handles count up from 0x101 and are not reused. A closed handle therefore stays stale, and 0
    // remains free to mean no window.
    windows_[++last_] = Window{windowClass, title};
    return last_;
  }
  void Close(platform::WindowHandle window) { windows_.erase(window); }
  // The handle now belongs to a window of another class.
  void Reclass(platform::WindowHandle window, const std::string& windowClass) {
    // Handle and title stay as they were. Pass a handle that is still open, since operator[] would
    // add a window for an unknown one.
    windows_[window].windowClass = windowClass;
  }

  platform::WindowHandle FindWindow(const char* windowClass, const char* title) override {
    // Recorded before the search, so failed lookups show up too, as "class|title" or
    // "class|<any>".
    finds.push_back(std::string(windowClass) + "|" + (title ? title : "<any>"));
    // The map is ordered by handle, so the oldest of several matching windows wins.
    for (const auto& [handle, window] : windows_)
      if (window.windowClass == windowClass && (!title || window.title == title)) return handle;
    return 0;
  }
  bool IsWindow(platform::WindowHandle window) override { return windows_.count(window) > 0; }
  std::string ClassName(platform::WindowHandle window, size_t capacity) override {
    const auto it = windows_.find(window);
    // The capacity counts a closing NUL, as a Windows buffer would: 50 yields at most 49
    // characters.
    return it == windows_.end() ? std::string() : it->second.windowClass.substr(0, capacity - 1);
  }
  bool PostMessage(platform::WindowHandle window, unsigned message, std::intptr_t wParam,
                   std::intptr_t lParam) override {
    // Recorded even when the target is gone and the call returns false; window 0 counts as
    // success.
    posted.push_back(Message{window, message, wParam, lParam});
    return window == 0 || IsWindow(window);
  }
  void SendCopyData(platform::WindowHandle window, platform::WindowHandle from,
                    std::intptr_t dwData, const void* data, int cbData) override {
    // Copies the bytes by length, so embedded and final NULs are kept and the caller's buffer may
    // go away afterwards.
    copies.push_back(CopyData{window, from, dwData,
                              std::string(static_cast<const char*>(data), static_cast<size_t>(cbData))});
  }

  std::vector<std::string> finds;
  std::vector<Message> posted;
  std::vector<CopyData> copies;

 private:
  std::map<platform::WindowHandle, Window> windows_;
  platform::WindowHandle last_ = 0x100;
};

}  // namespace stav::testing
