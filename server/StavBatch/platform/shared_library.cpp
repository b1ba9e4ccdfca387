/*
 * Wraps the platform's dynamic loader and turns its failures into texts. The SSE2 question goes
 * through a function pointer, which tests can swap.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace stav::platform {

namespace {

// dlerror clears its message when read, so this must be called once per failure.
std::string LoaderMessage() {
  const char* text = dlerror();
  return text ? text : "unknown loader error";
}

bool RealSse2Check() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
#else
  return true;
#endif
}

bool (*g_sse2Check)() = RealSse2Check;

}  // namespace

LibraryHandle OpenSharedLibrary(const std::string& path, std::string* error) {
  if (path.empty() || path[0] != '/') {
    if (error) *error = "not an absolute library path: " + path;
    return nullptr;
  }
  // Drops a message left by an earlier call.
  dlerror();
  // RTLD_NOW makes unresolved symbols fail here and not at a later call; RTLD_LOCAL keeps the
  // library's symbols out of the lookups of others.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library && error) *error = LoaderMessage();
  return library;
}

void* FindLibrarySymbol(LibraryHandle library, const char* name, std::string* error) {
  dlerror();
  void* symbol = dlsym(library, name);
  if (!symbol && error) *error = LoaderMessage();
  return symbol;
}

int CloseSharedLibrary(LibraryHandle library) { return dlclose(library) == 0 ? 1 : 0; }

bool ProcessorHasSse2() { return g_sse2Check(); }

// Null puts the real check back.
void SetProcessorHasSse2(bool (*check)()) { g_sse2Check = check ? check : RealSse2Check; }

}  // namespace stav::platform
