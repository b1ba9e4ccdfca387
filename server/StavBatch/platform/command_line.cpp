/*
 * Builds the line in one pass, deciding on quotes for each argument separately, argv[0] included;
 * a null entry counts as empty and becomes a pair of quotes.
 */
#include "platform/command_line.h"

namespace stav::platform {

std::string CommandLineFromArguments(int argc, const char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    if (i > 0) line += ' ';
    const bool quote = arg.find('"') == std::string::npos &&
                       (arg.empty() || arg.find_first_of(" \t") != std::string::npos);
    if (quote) {
      line += '"';
      line += arg;
      line += '"';
    } else {
      line += arg;
    }
  }
  return line;
}

}  // namespace stav::platform
