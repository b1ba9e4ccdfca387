#include "platform/pending_file.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/test_files.h"

namespace orv {
namespace {

using testfiles::FileExists;
using testfiles::ReadFile;

class PendingFileTest : public ::testing::Test {
 protected:
  void TearDown() override { RemovePendingFile(); }
  // Creates a pending file holding text; its name, or "" on failure.
  std::string Create(const std::string& text = "") {
    std::string name;
    const int fd = CreatePendingFile(dir_ + "/.answer.XXXXXX", name);
    if (fd < 0) return "";
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    return name;
  }
  testfiles::TempDir temp_{"pending_file"};
  const std::string dir_ = temp_.path();
};

TEST_F(PendingFileTest, CommitRenamesTheFileToItsPath) {
  const std::string name = Create("design");
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(name.rfind(dir_ + "/.answer.", 0), 0u);
  EXPECT_EQ(name.size(), (dir_ + "/.answer.XXXXXX").size());
  EXPECT_TRUE(FileExists(name));
  ASSERT_TRUE(CommitPendingFile(name, dir_ + "/answer.txt"));
  EXPECT_FALSE(FileExists(name));
  EXPECT_EQ(ReadFile(dir_ + "/answer.txt"), "design");
  // Committed, it is no longer pending: a second commit and the removal of
  // every pending file leave the answer alone.
  EXPECT_FALSE(CommitPendingFile(name, dir_ + "/other.txt"));
  RemovePendingFile();
  EXPECT_EQ(ReadFile(dir_ + "/answer.txt"), "design");
}

// rename() replaces a link at the path, never the file it points to.
TEST_F(PendingFileTest, CommitReplacesALinkNotItsTarget) {
  std::ofstream(dir_ + "/target") << "keep";
  ASSERT_EQ(symlink((dir_ + "/target").c_str(), (dir_ + "/answer.txt").c_str()), 0);
  ASSERT_TRUE(CommitPendingFile(Create("design"), dir_ + "/answer.txt"));
  EXPECT_EQ(ReadFile(dir_ + "/target"), "keep");
  EXPECT_EQ(ReadFile(dir_ + "/answer.txt"), "design");
}

TEST_F(PendingFileTest, FailuresLeaveNoFileAndNoSlotTaken) {
  std::string name;
  // A folder that does not exist, a pattern too long for a path.
  EXPECT_EQ(CreatePendingFile(dir_ + "/missing/.a.XXXXXX", name), -1);
  EXPECT_EQ(CreatePendingFile(std::string(PATH_MAX, 'a') + "XXXXXX", name), -1);
  // A commit that cannot rename removes the file and frees its slot.
  const std::string pending = Create("design");
  ASSERT_FALSE(pending.empty());
  EXPECT_FALSE(CommitPendingFile(pending, dir_ + "/missing/answer.txt"));
  EXPECT_FALSE(FileExists(pending));
  // Every slot is still free.
  std::vector<std::string> names;
  for (int i = 0; i < kPendingFileSlots; ++i) names.push_back(Create());
  for (const std::string& n : names) EXPECT_FALSE(n.empty());
}

TEST_F(PendingFileTest, SlotsAreFreedByDiscardAndRemoval) {
  std::vector<std::string> names;
  for (int i = 0; i < kPendingFileSlots; ++i) names.push_back(Create());
  for (const std::string& n : names) ASSERT_TRUE(FileExists(n));
  // Every slot taken: no further file is made.
  EXPECT_EQ(Create(), "");
  DiscardPendingFile(names[1]);
  EXPECT_FALSE(FileExists(names[1]));
  DiscardPendingFile(dir_ + "/not-pending");  // not a pending file: nothing happens
  names[1] = Create();
  ASSERT_FALSE(names[1].empty());
  // The signal handlers' way out removes every pending file.
  RemovePendingFile();
  for (const std::string& n : names) EXPECT_FALSE(FileExists(n));
  for (int i = 0; i < kPendingFileSlots; ++i) EXPECT_FALSE(Create().empty());
}

}  // namespace
}  // namespace orv
