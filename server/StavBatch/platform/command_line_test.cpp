/*
 * Runs a table of argument vectors through the joining and compares the complete lines.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace stav::platform {
namespace {

TEST(CommandLineTest, ArgumentsWithBlanksOrEmptyAreQuoted) {
  // The argument with its own quotes stays unwrapped although it holds a blank, because a quote
  // inside rules out wrapping; a tab counts as a blank.
  const std::pair<std::vector<const char*>, std::string> cases[] = {
      {{"StavBatch"}, "StavBatch"},
      {{"/opt/my progs/StavBatch", "run"}, "\"/opt/my progs/StavBatch\" run"},
      {{"StavBatch", "/D", "my dir", "run"}, "StavBatch /D \"my dir\" run"},
      {{"StavBatch", "", "x"}, "StavBatch \"\" x"},
      {{"StavBatch", "say \"hi there\""}, "StavBatch say \"hi there\""},
      {{"StavBatch", "tab\there"}, "StavBatch \"tab\there\""},
  };
  for (const auto& [args, line] : cases)
    EXPECT_EQ(line, CommandLineFromArguments(static_cast<int>(args.size()), args.data()));
}

}  // namespace
}  // namespace stav::platform
