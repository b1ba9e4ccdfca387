/*
 * Finds the windows of the server, viewer and client by class and title, remembering each handle
 * between calls. A remembered handle is checked again on every call and searched for anew once it
 * no longer fits.
 */
#include "window_finders.h"

#include <string>
#include <vector>

namespace stav {

namespace {

constexpr size_t kClassNameCapacity = 50;

struct WindowCache {
  const char* windowClass;
  std::vector<const char*> titles;  // tried in order; null: any title
  platform::WindowHandle handle;
};

WindowCache g_server = {"Stavrel Server 18.1", {"Stavrel Server"}, 0};
WindowCache g_viewer = {"Stavrel Graphics Viewer 18.1", {"Stavrel Graphics Viewer", nullptr}, 0};
WindowCache g_client = {"Stavrel Client 18.1", {"Stavrel  ", "Larkfen", "Stavrel Pellory", nullptr}, 0};

platform::WindowHandle Find(WindowCache& cache) {
  platform::WindowSystem& windows = platform::Windows();
  // The class is compared as well because the system may give a closed window's handle to another
  // window.
  if (cache.handle && windows.IsWindow(cache.handle) &&
      windows.ClassName(cache.handle, kClassNameCapacity) == cache.windowClass)
    return cache.handle;
  cache.handle = 0;
  // Specific titles come first; a closing null accepts any window of the class, while the server
  // has no such fallback.
  for (const char* title : cache.titles) {
    cache.handle = windows.FindWindow(cache.windowClass, title);
    if (cache.handle) break;
  }
  return cache.handle;
}

}  // namespace

platform::WindowHandle FindServerWindow() { return Find(g_server); }
platform::WindowHandle FindViewerWindow() { return Find(g_viewer); }
platform::WindowHandle FindClientWindow() { return Find(g_client); }

void ForgetWindows() { g_server.handle = g_viewer.handle = g_client.handle = 0; }

}  // namespace stav
