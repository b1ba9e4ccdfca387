// The process command line as one text, rebuilt from the argument vector.
#pragma once

#include <string>

namespace stav::platform {

// argv[0] and every argument joined by blanks; an argument that holds a blank
// or is empty is wrapped in double quotes so that "/D "my dir"" survives the
// shell's quote removal. An argument that itself holds a double quote is
// passed verbatim.
std::string CommandLineFromArguments(int argc, const char* const* argv);

}  // namespace stav::platform
