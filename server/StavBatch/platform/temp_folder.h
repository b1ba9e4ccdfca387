// The temporary folder and files created in it.
#pragma once

#include <string>

namespace stav::platform {

// $TMPDIR when it names an absolute folder, else /tmp; without a trailing '/'
// (unless it is the root).
std::string TemporaryFolder();

enum class CreateResult { Created, Exists, Failed };

// Creates a new empty file (mode 0600) only when no file, link or folder of
// that name exists; a planted link is never followed.
CreateResult CreateNewFile(const std::string& path);

// Writes the bytes to an existing file, replacing its content.
bool WriteWholeFile(const std::string& path, const std::string& bytes);

bool RemoveFile(const std::string& path);

}  // namespace stav::platform
