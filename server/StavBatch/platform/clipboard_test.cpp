/*
 * Exercises the file clipboard, the tool clipboard and the PATH search against temporary folders.
 * Ordinary command-line programs play the clipboard tools, so no desktop is needed, and the cases
 * separate "no text" from a real error.
 */
#include "platform/clipboard.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace stav::platform {
namespace {

using stav::testing::ReadFile;
using stav::testing::WriteFile;

TEST(ClipboardTest, FileStandsInForTheClipboard) {
  stav::testing::TempDir folder;
  FileClipboard clipboard(folder / "clip");
  std::string text = "old";
  EXPECT_EQ(kClipboardNoText, clipboard.ReadText(&text));
  WriteFile(folder / "clip", "");
  EXPECT_EQ(kClipboardNoText, clipboard.ReadText(&text));
  // Neither failed read touched the caller's string.
  EXPECT_EQ("old", text);
  // The explicit length keeps the zero byte, which must survive the round trip.
  ASSERT_TRUE(clipboard.WriteText(std::string("abc\0def", 7)));
  EXPECT_EQ(0, clipboard.ReadText(&text));
  EXPECT_EQ(std::string("abc\0def", 7), text);
  // A folder can be opened for reading but not read, which gives an error rather than "no text".
  ASSERT_EQ(0, mkdir((folder / "dir").c_str(), 0700));
  FileClipboard unreadable(folder / "dir");
  EXPECT_EQ(kClipboardError, unreadable.ReadText(&text));
  EXPECT_FALSE(FileClipboard(folder / "missing/clip").WriteText("x"));
}

TEST(ClipboardTest, ToolsAreStartedWithAFixedArgumentVector) {
  stav::testing::TempDir folder;
  const std::string echo = FindProgramOnPath("echo");
  const std::string tee = FindProgramOnPath("tee");
  const std::string falseTool = FindProgramOnPath("false");
  ASSERT_FALSE(echo.empty());
  ASSERT_FALSE(tee.empty());
  ASSERT_FALSE(falseTool.empty());
  // The shell characters must come back literally, which shows that no shell interprets the
  // arguments. tee copies its input to the file, where the written text can be checked.
  ToolClipboard clipboard({echo, "-n", "$(text) `here`"}, {tee, folder / "out"});
  std::string text;
  EXPECT_EQ(0, clipboard.ReadText(&text));
  EXPECT_EQ("$(text) `here`", text);
  EXPECT_TRUE(clipboard.WriteText("written"));
  EXPECT_EQ("written", ReadFile(folder / "out"));
  ToolClipboard failing({falseTool}, {falseTool});
  // The tool starts but exits with a nonzero status, so this is "no text"; the missing program
  // further down cannot start at all and is an error.
  EXPECT_EQ(kClipboardNoText, failing.ReadText(&text));
  EXPECT_FALSE(failing.WriteText("x"));
  ToolClipboard empty({echo, "-n"}, {falseTool});
  EXPECT_EQ(kClipboardNoText, empty.ReadText(&text));
  ToolClipboard missing({folder / "none"}, {folder / "none"});
  EXPECT_EQ(kClipboardError, missing.ReadText(&text));
  EXPECT_FALSE(missing.WriteText("x"));
}

TEST(ClipboardTest, ToolsAreFoundOnlyInAbsoluteFolders) {
  stav::testing::TempDir folder;
  WriteFile(folder / "xclip", "");
  chmod((folder / "xclip").c_str(), 0755);
  // The empty entry and the relative ones are passed over, and the search still goes on to the
  // absolute folder at the end.
  stav::testing::ScopedEnv path("PATH", ".::relative:" + folder.path());
  EXPECT_EQ(folder / "xclip", FindProgramOnPath("xclip"));
  EXPECT_EQ("", FindProgramOnPath("../xclip"));
  stav::testing::ScopedEnv relativeOnly("PATH", ".:relative");
  EXPECT_EQ("", FindProgramOnPath("xclip"));
}

}  // namespace
}  // namespace stav::platform
