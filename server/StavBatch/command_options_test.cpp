/*
 * Checks the option functions with tables of inputs and expected results, each failure naming its
 * input. The parsing tests are pure string checks. The folder tests really change the process's
 * current folder inside a temporary tree, so their fixture restores the starting folder, and their
 * cases build on one another.
 */
#include "command_options.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/process.h"
#include "tests/test_support.h"

namespace stav {
namespace {

TEST(SkipProgramNameTest, QuotedNamesAndBlanksAreSkipped) {
  // The last case has a quoted part in the middle of the name: the blank inside the quotes does
  // not end the name, so "go" is what remains.
  const std::pair<std::string, std::string> cases[] = {
      {"StavBatch run x", "run x"},
      {"\"/opt/my progs/StavBatch\"   /Q run", "/Q run"},
      {"StavBatch", ""},
      {"StavBatch   ", ""},
      {"Stav\"Ba tch\" go", "go"},
  };
  for (const auto& [line, command] : cases) EXPECT_EQ(command, SkipProgramName(line)) << line;
}

TEST(IsOptionAtTest, OptionsStandAloneAtATokenStart) {
  // The refused cases each break one rule: no blank before the slash, a letter following the
  // option letter, "=" after a letter other than D, no letter at all, or the wrong letter.
  const struct {
    std::string text;
    size_t pos;
    char letter;
    bool option;
  } cases[] = {
      {"/C", 0, 'C', true},          {"/c rest", 0, 'C', true},    {"x /q y", 2, 'Q', true},
      {"/home/u/c", 7, 'C', false},  {"/data/x", 0, 'D', false},   {"/code", 0, 'C', false},
      {"/D=dir", 0, 'D', true},      {"/d\"my dir\"", 0, 'D', true}, {"/Q=1", 0, 'Q', false},
      {"a/Q", 1, 'Q', false},        {"/", 0, 'C', false},         {"/Q", 0, 'C', false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.option, IsOptionAt(c.text, c.pos, c.letter)) << c.text;
}

TEST(ParseDataSpaceOptionTest, LastOccurrenceDecides) {
  // 200 is the registry value passed in, so an expected 200 means the option was absent,
  // unreadable, out of range or not positive. 2147483647 is the largest number taken; one more
  // falls back.
  const std::pair<std::string, int> cases[] = {
      {"S=50 run", 50},        {"run s=7 x", 7},          {"S=50 run s=x", 200},
      {"S=50 s=60 go", 60},    {"S=0 go", 200},           {"S=-4 go", 200},
      {"S= 12 go", 12},        {"S=12x go", 12},          {"S=2147483647 go", 2147483647},
      {"S=2147483648 go", 200}, {"S=99999999999999999999 go", 200},
      {"XS=5 go", 200},        {"go S=5", 5},             {"go S=", 200},
      {"", 200},               {"S=", 200},
  };
  for (const auto& [text, size] : cases) EXPECT_EQ(size, ParseDataSpaceOption(text, 200)) << text;
}

TEST(ExtractTokenTest, CopiesOneTokenAndBlanksIt) {
  std::string text = "  \"my dir\" run";
  std::string token;
  EXPECT_EQ(6u, ExtractToken(text, 0, &token));
  EXPECT_EQ("my dir", token);
  // Two leading blanks, eight characters of quoted name and the untouched separator make the
  // eleven blanks before "run".
  EXPECT_EQ("           run", text);
  std::string blank = "    ";
  EXPECT_EQ(0u, ExtractToken(blank, 1, &token));
  EXPECT_EQ("", token);
}

class ApplyDirectoryOptionTest : public ::testing::Test {
 protected:
  // The starting folder is saved before the change, and the destructor returns to it before
  // folder_ is destroyed, so the process is not left inside a deleted folder.
  ApplyDirectoryOptionTest() : start_(platform::CurrentFolder()) {
    platform::ChangeCurrentFolder(folder_.path());
  }
  ~ApplyDirectoryOptionTest() override { platform::ChangeCurrentFolder(start_); }
  const std::string start_;
  testing::TempDir folder_;
};

TEST_F(ApplyDirectoryOptionTest, FolderIsEnteredAndTheOptionBlankedOut) {
  ASSERT_EQ(0, mkdir((folder_ / "my dir").c_str(), 0700));
  ASSERT_EQ(0, mkdir((folder_ / "my dir/b").c_str(), 0700));
  // A folder name longer than the host's 254-character token buffer.
  const std::string part(60, 'd');
  const std::string deep = part + "/" + part + "/" + part + "/" + part + "/" + part;
  ASSERT_TRUE(std::filesystem::create_directories(folder_ / "my dir/b/" + deep));
  struct Case {
    std::string text, after, folder;
    DirectoryOption result;
  };
  // The cases run in order and each starts in the folder the previous one left: "b" is found only
  // because "my dir" was entered first, and the five ".." climb back out of the five nested parts.
  // The last three leave the folder as it was.
  const Case cases[] = {
      {"/D \"my dir\" run", "            run", folder_ / "my dir", DirectoryOption::Changed},
      {"/d=b go", "     go", folder_ / "my dir/b", DirectoryOption::Changed},
      {"/D " + deep + " x", std::string(deep.size() + 4, ' ') + "x",
       folder_ / "my dir/b/" + deep, DirectoryOption::Changed},
      {"/D ../../../../..", std::string(17, ' '), folder_ / "my dir/b", DirectoryOption::Changed},
      // Several /D: the last folder counts, whole (not written over the first).
      {"/D nowhere-long /D=. go", std::string(21, ' ') + "go", folder_ / "my dir/b",
       DirectoryOption::Changed},
      {"read /data/x /D", "read /data/x /D", folder_ / "my dir/b", DirectoryOption::None},
      {"/D = x", "     x", folder_ / "my dir/b", DirectoryOption::None},
      {"/D nowhere x", "           x", folder_ / "my dir/b", DirectoryOption::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text, folder;
    EXPECT_EQ(c.result, ApplyDirectoryOption(text, &folder));
    EXPECT_EQ(c.after, text);
    EXPECT_EQ(c.folder, platform::CurrentFolder());
  }
}

}  // namespace
}  // namespace stav
