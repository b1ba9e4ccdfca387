/*
 * Checks what the rolling log keeps and which echo receives a line. The fixture starts from an
 * empty log and collects debugger output in a vector.
 */
#include "frame/state/rolling_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/state/shared_globals.h"
#include "platform/debug_sink.h"

namespace {

class RollingLog : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearRollingLog();
    orv::SetDebugSink([this](const char* t) { debugger_.push_back(t); });
  }
  void TearDown() override {
    // The sink captures this fixture, so it has to be removed before the fixture is destroyed.
    orv::SetDebugSink(nullptr);
    g_LogToConsole = false;
    ClearRollingLog();
  }
  std::vector<std::string> debugger_;
};

TEST_F(RollingLog, LinesAndEchoes) {
  LogTraceLine("a=%d", 1);
  LogTraceText("b%s", "c");
  LogDebugLine("d %s", "e");
  EXPECT_EQ(RollingLogText(), "a=1\nbcd e\n");
  ASSERT_EQ(debugger_.size(), 1u);
  EXPECT_EQ(debugger_[0], "d e\n");
}

TEST_F(RollingLog, DebugLinesNeverReachStandardOutput) {
  g_LogToConsole = true;
  testing::internal::CaptureStdout();
  LogDebugLine("to the debugger");
  LogTraceLine("to the console");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to the console\n");
}

TEST_F(RollingLog, KeepsAboutTheLast512KiB) {
  const std::string line(99, 'x');
  std::string expectedTail;
  // 6000 lines of 100 characters make 600000, above the cap of 524288, so the log is cut at least
  // once.
  for (int i = 0; i < 6000; ++i) LogTraceLine("%s", line.c_str());
  const std::string& log = RollingLogText();
  EXPECT_LE(log.size(), kRollingLogCap + 100);
  EXPECT_EQ(log.size() % 100, 0u);  // whole lines only
  EXPECT_EQ(log.front(), 'x');

  ClearRollingLog();
  const std::string noBreaks(999, 'y');
  // 599400 characters without a newline force the cut at the mark itself.
  for (int i = 0; i < 600; ++i) LogTraceText("%s", noBreaks.c_str());
  EXPECT_LE(RollingLogText().size(), kRollingLogCap + 999);
}

TEST_F(RollingLog, FormattedTextIsCutAt999) {
  const std::string longText(2000, 'z');
  LogTraceLine("%s", longText.c_str());
  // The added newline lies past the limit and is lost.
  EXPECT_EQ(RollingLogText(), std::string(999, 'z'));
}

}  // namespace
