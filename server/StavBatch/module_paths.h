// Paths of the running program and of the files beside it.
#pragma once

#include <string>

namespace stav {

// The running program's full file name; empty when it cannot be read in 512
// characters.
std::string ModuleFileName();

bool EndsWithSeparator(const std::string& path);
std::string DropTrailingSeparator(const std::string& path);
// The path up to and including its last separator (a trailing one ignored);
// empty when it has none.
std::string DirectoryOfPath(const std::string& path);
// The program's folder, ending in a separator.
std::string ModuleDirectory();

// The full name of a host file beside the program, its name mapped to this
// platform's file names; empty when the program's folder is unknown.
std::string PathBesideProgram(const std::string& hostFileName);

}  // namespace stav
