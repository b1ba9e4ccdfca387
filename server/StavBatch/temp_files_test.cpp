/*
 * Checks the counter's wrap, the state of a newly made file and the folders that are refused.
 * TMPDIR points into a temporary folder, and the shared counter is reset around each test so that
 * the expected names are predictable.
 */
#include "temp_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace stav {
namespace {

class TempFilesTest : public ::testing::Test {
 protected:
  // TMPDIR ends in a slash here, while the expected names hold just one before the file name.
  TempFilesTest() : tmp_("TMPDIR", folder_.path() + "/") { SetTempFileCounter(0); }
  ~TempFilesTest() override { SetTempFileCounter(0); }
  testing::TempDir folder_;
  testing::ScopedEnv tmp_;
};

TEST_F(TempFilesTest, CounterWrapsAfterFfff) {
  EXPECT_EQ(1u, NextTempFileCounter(0));
  EXPECT_EQ(0x10u, NextTempFileCounter(0xf));
  EXPECT_EQ(0u, NextTempFileCounter(0xffff));
  // The counter advances before it is used: 0xfffe gives ffff first, then wraps to 0.
  SetTempFileCounter(0xfffe);
  std::string name;
  EXPECT_EQ(0xffff, MakeTempFile("S5B", &name));
  EXPECT_EQ(folder_ / "S5Bffff.TMP", name);
  EXPECT_EQ(0, MakeTempFile("S5B", &name));
  EXPECT_EQ(folder_ / "S5B0.TMP", name);
}

TEST_F(TempFilesTest, FilesAreNewPrivateAndEmpty) {
  // From counter 0 the first candidate is S5B1.TMP, so this file forces the step to 2.
  testing::WriteFile(folder_ / "S5B1.TMP", "taken");
  std::string name;
  EXPECT_EQ(2, MakeTempFile("S5B", &name));
  struct stat info;
  ASSERT_EQ(0, lstat(name.c_str(), &info));
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  EXPECT_EQ(0, info.st_size);
  EXPECT_EQ("taken", testing::ReadFile(folder_ / "S5B1.TMP"));
}

TEST_F(TempFilesTest, UnusableFoldersAreRefused) {
  std::string name = "unchanged";
  {
    testing::ScopedEnv tmp("TMPDIR", folder_ / "missing");
    EXPECT_EQ(-1, MakeTempFile("S5B", &name));
  }
  {
    ASSERT_EQ(0, mkdir((folder_ / "with blank").c_str(), 0700));
    testing::ScopedEnv tmp("TMPDIR", folder_ / "with blank");
    EXPECT_EQ(-1, MakeTempFile("S5B", &name));
  }
  {
    // 120 letters, a slash and the eight characters of the file name make 129, over the limit of
    // 127 even before the parent folder is counted.
    const std::string longFolder = folder_ / std::string(120, 'l');
    ASSERT_EQ(0, mkdir(longFolder.c_str(), 0700));
    testing::ScopedEnv tmp("TMPDIR", longFolder);
    EXPECT_EQ(-1, MakeTempFile("S5B", &name));
  }
  EXPECT_EQ("unchanged", name);
}

}  // namespace
}  // namespace stav
