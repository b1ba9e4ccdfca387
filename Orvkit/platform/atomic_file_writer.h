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

  // Checks that a temporary file can be created in the folder of path (one is
  // created and removed at once). False when it cannot, errno then giving the
  // system's reason (EISDIR for a folder in the answer's place).
  bool Open(const std::string& path);
  // Creates the temporary file, writes text and renames the file into place.
  // False on any failure, errno then giving the system's reason (the temporary
  // file is removed), also a write past the file-size limit (EFBIG), whose
  // SIGXFSZ is held back and dropped. Until then no temporary file exists,
  // however long the caller runs.
  bool Commit(const std::string& text);
  // Removes the temporary file if it was not committed.
  void Discard();

 private:
  bool CreateTemporary();

  std::string m_Path;
  std::string m_Pattern;
  std::string m_TempPath;
  int m_Fd = -1;
};

}  // namespace orv
