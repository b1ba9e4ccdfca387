#pragma once
#include <string>

namespace orv {

// A file written beside its final path and renamed into place, so the final
// path holds either its old content or the whole new text. The temporary
// file is created exclusively (no link followed) and rename() replaces a
// link at the final path instead of writing through it. It is one of the
// process's pending files (platform/pending_file.h), which a host's signal
// handler removes.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the temporary file in the folder of path. False when it cannot.
  bool Open(const std::string& path);
  // Writes text and renames the file into place. False on any failure (the
  // temporary file is then removed).
  bool Commit(const std::string& text);
  // Removes the temporary file if it was not committed.
  void Discard();

 private:
  std::string m_Path;
  std::string m_TempPath;
  int m_Fd = -1;
};

}  // namespace orv
