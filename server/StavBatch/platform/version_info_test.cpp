/*
 * Runs the version reader over a table of file contents, each written in turn to the same version
 * file. The library itself is not created, since only the text file beside it is read.
 */
#include "platform/version_info.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace stav::platform {
namespace {

TEST(VersionInfoTest, VersionFilesBesideTheFile) {
  stav::testing::TempDir folder;
  const std::string file = folder / "libStavServer.so";
  // `major` and `special` count only where `ok` is true. 65535 is the largest part accepted and
  // 70000 lies above it; the second row also has its lines in reverse order and one CRLF ending.
  const struct {
    std::string content;
    bool ok;
    unsigned major;
    std::string special;
  } cases[] = {
      {"FileVersion=18.1.0.0\n", true, 18, ""},
      {"SpecialBuild=School 2\r\nFileVersion=13.2.65535.4\r\n", true, 13, "School 2"},
      {"FileVersion=18.1\n", false, 0, ""},
      {"FileVersion=70000.0.0.0\n", false, 0, ""},
      {"FileVersion=18.1.0.0x\n", false, 0, ""},
      {"FileVersion=-1.0.0.0\n", false, 0, ""},
      {"SpecialBuild=School\n", false, 0, ""},
      {"", false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    stav::testing::WriteFile(file + ".version", c.content);
    FileVersionInfo info;
    ASSERT_EQ(c.ok, ReadFileVersionInfo(file, &info));
    if (!c.ok) continue;
    EXPECT_EQ(c.major, info.parts[0]);
    EXPECT_EQ(!c.special.empty(), info.hasSpecialBuild);
    EXPECT_EQ(c.special, info.specialBuild);
  }
  FileVersionInfo info;
  EXPECT_FALSE(ReadFileVersionInfo(folder / "missing", &info));
  EXPECT_FALSE(ReadFileVersionInfo("libStavServer.so", &info));  // not beside any program
}

}  // namespace
}  // namespace stav::platform
