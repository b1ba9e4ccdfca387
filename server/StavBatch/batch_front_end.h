// The batch host's run: one command, taken from the command line or built
// around the clipboard's text, run by the engine; the result is the exit code.
#pragma once

#include <string>

namespace stav {

// Exit codes of the runs that end without an engine result.
constexpr int kExitClipboard = 3;         // no usable text on the clipboard
constexpr int kExitNoCommand = 2;         // empty command text
constexpr int kExitEngineNotLoaded = 4;   // engine library missing or incomplete
constexpr int kExitFolder = 5;            // the /D folder cannot be entered
constexpr int kExitTempFiles = 6;         // temporary files cannot be made or written
constexpr int kExitResultOutOfRange = 255;  // engine result outside 0..255

// The whole run for a process command line (program name first).
int RunBatch(const std::string& commandLine);

// Runs the engine's job with the tray icon shown (unless quiet); returns the
// result the engine left (3 when it left it alone).
int RunServer(int mode);

// The exit code of an engine result: results outside 0..255 would be cut to
// their low 8 bits (256 read as success), so they become kExitResultOutOfRange.
int ExitCodeOfResult(int result);

// The state of one run, for the tests.
struct BatchState {
  int dataSpaceSizes[3] = {1, 1, 1};  // real, integer, character
  int quietMode = 0;
};
const BatchState& CurrentBatchState();

}  // namespace stav
