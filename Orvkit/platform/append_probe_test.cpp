#include "platform/append_probe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "test_support/test_files.h"

namespace orv {
namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

// The names in the folder.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Every way a path can answer, each probed in a folder holding a log with
// text, an empty folder, a file and a FIFO that nobody reads. The probe
// leaves the folder as it was: no file created, none changed.
TEST(ProbeAppend, AnswersEveryPathWithoutATrace) {
  testfiles::TempDir temp{"append_probe"};
  const std::string dir = temp.path();
  WriteFile(dir + "/Design.log", "earlier designs\n");
  timespec times[2] = {{1000000000, 0}, {1000000000, 0}};  // atime, mtime in 2001
  ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/Design.log").c_str(), times, 0), 0);
  ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
  WriteFile(dir + "/file", "");
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
  const std::set<std::string> before = Names(dir);

  struct Case {
    std::string path;
    int error;
    bool folder;
    std::string refused;
  };
  const Case cases[] = {
      {dir + "/Design.log", 0, false, ""},         // appended to, kept
      {dir + "/new.log", 0, false, ""},            // would be created
      {dir + "/none/", ENOENT, false, dir + "/none/"},  // a folder's name, not a file's
      {dir + "/folder", EISDIR, false, dir + "/folder"},
      {dir + "/no/such/x.log", ENOENT, true, dir + "/no/such"},
      {dir + "/file/x.log", ENOTDIR, true, dir + "/file"},
      {dir + "/fifo", ENXIO, false, dir + "/fifo"},  // refused at once, never waited on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const AppendProbe probe = ProbeAppend(c.path);
    EXPECT_EQ(probe.error, c.error);
    EXPECT_EQ(probe.folder, c.folder);
    EXPECT_EQ(probe.refused, c.refused);
    // The message names the file, the folder when it is the folder that
    // refused, and the system's reason.
    const std::string text = ProbeRefusalText(probe, "Log " + c.path, "appending");
    if (c.error == 0) {
      EXPECT_EQ(text, "");
    } else if (c.folder) {
      EXPECT_EQ(text, "Log " + c.path + " cannot be created in the folder " + c.refused + ": " +
                          std::strerror(c.error));
    } else {
      EXPECT_EQ(text, "Log " + c.path + " cannot be opened for appending: " + std::strerror(c.error));
    }
  }
  EXPECT_EQ(Names(dir), before);
  EXPECT_TRUE(Names(dir + "/folder").empty());
  EXPECT_EQ(ReadFile(dir + "/Design.log"), "earlier designs\n");
  struct stat log;
  ASSERT_EQ(stat((dir + "/Design.log").c_str(), &log), 0);
  EXPECT_EQ(log.st_mtim.tv_sec, 1000000000);
}

// A folder that refuses new files is named with its reason (root may write
// anywhere, so only another user sees the refusal).
TEST(ProbeAppend, AFolderWithoutWritePermissionIsNamed) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes in any folder";
  testfiles::TempDir temp{"append_probe"};
  const std::string dir = temp.path() + "/locked";
  ASSERT_EQ(mkdir(dir.c_str(), 0555), 0);
  const AppendProbe probe = ProbeAppend(dir + "/Design.log");
  EXPECT_EQ(probe.error, EACCES);
  EXPECT_TRUE(probe.folder);
  EXPECT_EQ(probe.refused, dir);
  EXPECT_TRUE(Names(dir).empty());
}

}  // namespace
}  // namespace orv
