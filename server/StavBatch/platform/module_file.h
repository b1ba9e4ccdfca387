// The full file name of the running program.
#pragma once

#include <string>

namespace stav::platform {

// Reads the program's file name into a buffer of `capacity` characters; an
// empty text when the name cannot be read or fills the buffer.
std::string RunningProgramFileName(size_t capacity);

// Tests place the "program" in a folder of their own; an empty name restores
// the real one.
void SetRunningProgramFileName(const std::string& name);

}  // namespace stav::platform
