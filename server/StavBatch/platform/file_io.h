// Whole-file reads and writes, and the existence test.
#pragma once

#include <string>

namespace stav::platform {

// Writes every byte to the descriptor (retrying short writes).
bool WriteAllBytes(int fd, const std::string& bytes);
// Reads the descriptor to its end, appending to `bytes`.
bool ReadAllBytes(int fd, std::string* bytes);

// A file, folder or other entry of that name exists.
bool FileExists(const std::string& path);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* bytes);

// Replaces the file's content by the bytes through a new temporary file
// (mode 0600) in the same folder and a rename, so readers see the old or the
// new content, never a part.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace stav::platform
