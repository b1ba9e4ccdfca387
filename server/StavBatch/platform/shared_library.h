// Loading a shared library by its full path and resolving its symbols.
#pragma once

#include <string>

namespace stav::platform {

using LibraryHandle = void*;

// Loads the library at an absolute path (a relative one is refused so that the
// current folder never decides what is loaded). Null on failure; `error` then
// holds the loader's message.
LibraryHandle OpenSharedLibrary(const std::string& path, std::string* error);

// The address of an exported symbol, or null with the loader's message.
void* FindLibrarySymbol(LibraryHandle library, const char* name, std::string* error);

// Nonzero when the library was released.
int CloseSharedLibrary(LibraryHandle library);

// The processor offers SSE2 (always on other architectures). Tests replace it.
bool ProcessorHasSse2();
void SetProcessorHasSse2(bool (*check)());

}  // namespace stav::platform
