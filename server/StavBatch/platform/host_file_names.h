// Maps the host system's file names onto this platform's names.
#pragma once

#include <string>

namespace stav::platform {

// "StavServer.dll" -> "libStavServer.so", "StavGraph.exe" -> "StavGraph";
// other names are kept. The suffixes compare without regard to case.
std::string HostFileName(const std::string& name);

}  // namespace stav::platform
