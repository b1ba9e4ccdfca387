// Starting and waiting for other programs, pausing, and the current folder.
#pragma once

#include <string>
#include <vector>

namespace stav::platform {

// Starts the program at `path` with the argument vector `args` (args[0] is the
// program's name); no shell sees them. Returns the process id, or -1.
int StartProgram(const std::string& path, const std::vector<std::string>& args);

// Waits until the process ends.
void WaitForProgram(int process);

// Collects programs started earlier that have ended.
void ReapEndedPrograms();

// Pauses the calling thread; tests replace the pause.
void PauseMilliseconds(int milliseconds);
void SetPauseFunction(void (*pause)(int milliseconds));

// The current folder, or an empty text.
std::string CurrentFolder();
bool ChangeCurrentFolder(const std::string& folder);

}  // namespace stav::platform
