#pragma once
// The temporary files a design call may have open (the answer being written
// beside its final path, the spatial alpha stage's "debug.dat"), kept where
// a signal handler can remove them.
//
// The library installs no signal handler: a host that ends on a signal calls
// RemovePendingFile() from its own handler first, so no temporary file is left
// behind. FatalExit removes them too. The slots are changed with the usual
// terminating signals blocked, so a handler never sees a half-set name.
#include <string>

namespace orv {

// Pending files that may exist at once.
constexpr int kPendingFileSlots = 4;

// Creates a unique file from pattern (ending in "XXXXXX", as mkstemp: created
// exclusively, no link followed) and records it as pending. Returns the open
// descriptor (-1 on failure, also when every slot is taken) and the file's
// name.
int CreatePendingFile(const std::string& pattern, std::string& name);

// Renames the pending file name to path (false on failure; the file is then
// removed) and frees its slot. rename() replaces a link at path itself,
// never the file it points to.
bool CommitPendingFile(const std::string& name, const std::string& path);

// Removes the pending file name, if it is one, and frees its slot.
void DiscardPendingFile(const std::string& name);

// Async-signal-safe: removes every pending file.
void RemovePendingFile() noexcept;

}  // namespace orv
