#pragma once
// The one temporary file a design call may have open (the answer being
// written beside its final path), kept where a signal handler can remove it.
//
// The library installs no signal handler: a host that ends on a signal calls
// RemovePendingFile() from its own handler first, so no temporary file is left
// behind. FatalExit removes it too. The slot is changed with the usual
// terminating signals blocked, so a handler never sees a half-set name.
#include <string>

namespace orv {

// Creates a unique file from pattern (ending in "XXXXXX", as mkstemp) and
// records it as pending. Returns the open descriptor (-1 on failure) and the
// file's name.
int CreatePendingFile(const std::string& pattern, std::string& name);

// Renames the pending file to path (false on failure; the file is then
// removed) and clears the slot.
bool CommitPendingFile(const std::string& path);

// Removes the pending file, if any, and clears the slot.
void DiscardPendingFile();

// Async-signal-safe: removes the pending file, if any.
void RemovePendingFile() noexcept;

}  // namespace orv
