// Starting the host system's graphics viewer StavGraph beside the program.
#pragma once

#include <string>
#include <vector>

namespace stav {

extern "C" int StartGraphicsViewer(int mode, int arg, const char* args);

// The viewer's arguments as an argument vector: blanks separate them, a
// double quote opens or closes a quoted part (blanks inside it are kept, the
// quotes dropped). No shell ever sees them.
std::vector<std::string> SplitViewerArguments(const std::string& args);

// The viewer's full path, found on first use and kept.
const std::string& GraphicsViewerPath();
void ForgetGraphicsViewerPath();

}  // namespace stav
