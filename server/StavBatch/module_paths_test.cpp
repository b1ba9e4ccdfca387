/*
 * Checks the path splitting, the mapping of host file names and the lookup of the program's
 * folder. The last test replaces the program's name for the whole process, so it looks at the real
 * name first and clears the replacement at the end.
 */
#include "module_paths.h"

#include <gtest/gtest.h>

#include "platform/host_file_names.h"
#include "platform/module_file.h"

namespace stav {
namespace {

TEST(ModulePathsTest, PathOperations) {
  const std::pair<std::string, std::string> directories[] = {
      {"a/b/c", "a/b/"}, {"abc", ""}, {"a/b/", "a/"}, {"/prog", "/"}, {"", ""}, {"/", ""}};
  for (const auto& [path, folder] : directories) EXPECT_EQ(folder, DirectoryOfPath(path)) << path;
  EXPECT_FALSE(EndsWithSeparator(""));
  EXPECT_TRUE(EndsWithSeparator("a/"));
  // A backslash is an ordinary character in these paths.
  EXPECT_FALSE(EndsWithSeparator("a\\"));
  EXPECT_EQ("a", DropTrailingSeparator("a/"));
  EXPECT_EQ("a", DropTrailingSeparator("a"));
}

TEST(ModulePathsTest, HostFileNamesMapToThisPlatform) {
  const std::pair<std::string, std::string> names[] = {
      {"StavServer.dll", "libStavServer.so"}, {"prelvo.DLL", "libprelvo.so"},
      {"StavGraph.exe", "StavGraph"},         {"Stavrel.exe", "Stavrel"},
      {"notes.txt", "notes.txt"},             {".dll", ".dll"}};
  for (const auto& [host, mapped] : names) EXPECT_EQ(mapped, platform::HostFileName(host));
}

TEST(ModulePathsTest, ProgramFolderComesFromTheRunningProgram) {
  EXPECT_EQ('/', ModuleFileName()[0]);
  EXPECT_EQ(ModuleFileName().substr(0, ModuleDirectory().size()), ModuleDirectory());
  platform::SetRunningProgramFileName("/opt/stavrel/StavBatch");
  EXPECT_EQ("/opt/stavrel/", ModuleDirectory());
  EXPECT_EQ("/opt/stavrel/libStavServer.so", PathBesideProgram("StavServer.dll"));
  // With 601 characters the name exceeds the limit of 512, so it reads as empty, and so does the
  // path built on it.
  platform::SetRunningProgramFileName("/" + std::string(600, 'x'));
  EXPECT_EQ("", ModuleFileName());  // does not fit the 512-character buffer
  EXPECT_EQ("", PathBesideProgram("StavServer.dll"));
  // Without this reset, later tests in the same process would still see the long name.
  platform::SetRunningProgramFileName("");
}

}  // namespace
}  // namespace stav
