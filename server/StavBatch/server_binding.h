// Binding of the engine library StavServer: loaded by its full path in the
// program's folder, its ten entry points resolved by name, the five callbacks
// handed over.
#pragma once

#include <string>

namespace stav {

// "prelvo.dll" for mode 7, else "StavServer.dll" (mapped to this platform's
// file name when loaded).
std::string ServerLibraryName(int mode);

// An error text; empty when the library is bound and has its callbacks.
std::string LoadServerLibrary(int mode);

// The forwarders return -1 when no library is bound.
int ServerSetCommand(const char* command);
int ServerRun(int* sizes, int one, int* mode, int* result, int* extra);
int ServerTerminate();

// Clears all ten entry points and releases the library; nonzero on success.
int UnloadServerLibrary();
// Ends the engine and releases the library; 0 when none was bound.
int ShutdownServer();

bool ServerLibraryBound();

}  // namespace stav
