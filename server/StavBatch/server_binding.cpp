/*
 * Loads the engine library at run time, resolves its entry points by name into one process-wide
 * table and forwards calls through that table. LoadServerLibrary has to succeed before a forwarder
 * reaches the engine; before that, and again after UnloadServerLibrary, the null slots make the
 * forwarders return -1. ShutdownServer ends the engine first and releases its library afterwards.
 */
#include "server_binding.h"

#include <cerrno>
#include <cstdio>

#include "engine_api.h"
#include "engine_callbacks.h"
#include "graphics_viewer.h"
#include "module_paths.h"
#include "platform/process.h"
#include "platform/shared_library.h"

namespace stav {

namespace {

// Each enumerator indexes both kEntryNames and g_entries, so the order here must match the names
// below. kEntryCount stays last because it sizes both arrays.
enum Entry {
  kSetCallbacks, kS5QIHI, kS5QISI, kS5QWSI, kS5QWOI, kS5QWQY, kS5QWTX, kS5QWSO, kS5QMMP, kS5QWCM,
  kEntryCount
};

const char* const kEntryNames[kEntryCount] = {
    "exp_SetCallbacks", "exp_S5QIHI", "exp_S5QISI", "exp_S5QWSI", "exp_S5QWOI",
    "exp_S5QWQY",       "exp_S5QWTX", "exp_S5QWSO", "exp_S5QMMP", "exp_S5QWCM"};

platform::LibraryHandle g_library = nullptr;
void* g_entries[kEntryCount] = {};

template <typename Function>
Function EntryAs(Entry entry) {
  return reinterpret_cast<Function>(g_entries[entry]);
}

std::string Format(const char* format, const std::string& a, const std::string& b,
                   const std::string& c) {
  // The first pass only measures: given no buffer, snprintf returns the length without the NUL.
  // The extra byte holds the NUL of the second pass, and resize drops it again.
  const int size = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str(), c.c_str());
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(&text[0], text.size(), format, a.c_str(), b.c_str(), c.c_str());
  text.resize(static_cast<size_t>(size));
  return text;
}

}  // namespace

std::string ServerLibraryName(int mode) { return mode == 7 ? "prelvo.dll" : "StavServer.dll"; }

std::string LoadServerLibrary(int mode) {
  const std::string name = ServerLibraryName(mode);
  if (!platform::ProcessorHasSse2())
    return "The product is unable to run on this processor as it does not support the SSE2 "
           "instruction set.\n";
  const std::string path = PathBesideProgram(name);
  std::string message;
  // Cleared so that a failed load does not report a number left by some earlier call.
  errno = 0;
  g_library = platform::OpenSharedLibrary(path.empty() ? name : path, &message);
  if (!g_library) {
    const int error = errno;
    return Format("Error loading %s\nError number = %s\n%s", path.empty() ? name : path,
                  std::to_string(error), message);
  }
  for (int i = 0; i < kEntryCount; ++i) {
    g_entries[i] = platform::FindLibrarySymbol(g_library, kEntryNames[i], &message);
    if (!g_entries[i]) {
      const std::string text = Format("Error loading function %s\nfrom %s\n%s", kEntryNames[i],
                                      "server library StavServer.DLL", message);
      // The text is complete before unloading, which empties the slots already filled, so a partly
      // resolved library never counts as bound.
      UnloadServerLibrary();
      return text;
    }
  }
  EntryAs<SetCallbacksEntry>(kSetCallbacks)(PostToWindow, SendCopyData, NotifyClient,
                                            StartGraphicsViewer, AskQuestion);
  return std::string();
}

int ServerSetCommand(const char* command) {
  return g_entries[kS5QWCM] ? EntryAs<SetCommandEntry>(kS5QWCM)(command) : -1;
}

int ServerRun(int* sizes, int one, int* mode, int* result, int* extra) {
  return g_entries[kS5QMMP] ? EntryAs<RunEntry>(kS5QMMP)(sizes, one, mode, result, extra) : -1;
}

int ServerTerminate() {
  return g_entries[kS5QWTX] ? EntryAs<TerminateEntry>(kS5QWTX)() : -1;
}

int UnloadServerLibrary() {
  // Also runs when nothing is loaded; the slots are then already null and the result is 0.
  for (void*& entry : g_entries) entry = nullptr;
  const int released = g_library ? platform::CloseSharedLibrary(g_library) : 0;
  g_library = nullptr;
  return released;
}

int ShutdownServer() {
  platform::ReapEndedPrograms();
  if (!g_library) return 0;
  // The terminate entry lives inside the library, so it must run before the unload. Its result is
  // dropped.
  ServerTerminate();
  return UnloadServerLibrary();
}

bool ServerLibraryBound() { return g_library != nullptr; }

}  // namespace stav
