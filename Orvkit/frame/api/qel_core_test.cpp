/*
 * Exercises QELCore directly, without a design call. The error tests follow a record from
 * RecordError to GetErrorText and check when the status returns to 800; the message tests check
 * cutting and that reading does not consume. The last test changes library-wide globals, which
 * outlive its core object, so it sets them back at the end.
 */
#include "frame/api/qel_core.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/state/shared_globals.h"

namespace {

const char kRecorded[] = "Error Number : 3\n\tCheck input parameters :\n\t\tTreatments=1 out of range, must be >=2\n";

TEST(QELCore, ErrorTextIsConsumedByReading) {
  QELCore core;
  EXPECT_EQ(core.GetStatus(), 800);
  EXPECT_TRUE(core.RecordError(3, "Treatments=%d out of range, must be >=2", 1));
  EXPECT_EQ(core.GetStatus(), 3);
  // Leaves out the array's terminating zero, which the returned counts do not include either.
  const unsigned L = sizeof kRecorded - 1;
  EXPECT_EQ(core.GetErrorText(nullptr, 0), L + 2);  // a length query changes nothing
  EXPECT_EQ(core.GetStatus(), 3);
  char buffer[200];
  EXPECT_EQ(core.GetErrorText(buffer, sizeof buffer), L);
  EXPECT_STREQ(buffer, kRecorded);
  EXPECT_EQ(core.GetStatus(), 800);
  EXPECT_EQ(core.GetErrorText(buffer, sizeof buffer), 0u);
}

TEST(QELCore, ShortBufferGetsAPrefixAndStillResets) {
  QELCore core;
  core.RecordError(3, "Treatments=%d out of range, must be >=2", 1);
  char buffer[8] = "xxxxxxx";
  // Size 6 leaves room for 5 characters and the zero; the rest of the record is dropped by the
  // reset.
  EXPECT_EQ(core.GetErrorText(buffer, 6), 5u);
  EXPECT_STREQ(buffer, "Error");
  EXPECT_EQ(core.GetStatus(), 800);
}

TEST(QELCore, RecordingStatus800IsNoError) {
  QELCore core;
  EXPECT_FALSE(core.RecordError(800, "%s", "fine"));
  EXPECT_EQ(core.GetStatus(), 800);
  EXPECT_NE(core.ErrorStreamText().find("\t\tfine\n"), std::string::npos);
  char buffer[100];
  // The text is in the stream, but GetErrorText looks at the status first and returns 0 for 800.
  EXPECT_EQ(core.GetErrorText(buffer, sizeof buffer), 0u);
}

TEST(QELCore, FormattedTextsAreCutAt999) {
  QELCore core;
  const std::string longText(1500, 'a');
  core.RecordError(5, "%s", longText.c_str());
  EXPECT_NE(core.ErrorStreamText().find("\t\t" + std::string(999, 'a') + "\n"), std::string::npos);
  core.AppendMessage("%s", longText.c_str());
  EXPECT_EQ(core.MessageStreamText(), std::string(999, 'a') + "\r\n");
}

TEST(QELCore, MessageStreamIsCutAtAWholeMessage) {
  QELCore core;
  // Each message takes 999 + 2 = 1001 characters, and its letter shows which one it is.
  for (int i = 1; i <= 41; ++i) {
    std::string text(999, static_cast<char>('A' + i % 26));
    core.AppendMessage("%s", text.c_str());
  }
  const std::string& s = core.MessageStreamText();
  // After 40 messages the stream holds 40040 characters, over the cap of 40000, so the 41st call
  // cuts first. The first newline from position 20000 on is at 20019, the end of message 20;
  // messages 21 to 40 stay and the 41st makes 21.
  EXPECT_EQ(s.size(), 21u * 1001u);
  EXPECT_EQ(s.substr(0, 999), std::string(999, static_cast<char>('A' + 21 % 26)));  // message 21 first
  EXPECT_EQ(s.substr(s.size() - 2), "\r\n");

  char buffer[10];
  EXPECT_EQ(core.GetMessages(nullptr, 0), s.size() + 2);
  EXPECT_EQ(core.GetMessages(buffer, sizeof buffer), 9u);
  EXPECT_EQ(core.MessageStreamText().size(), 21u * 1001u);  // messages are not consumed
  core.ClearMessages();
  EXPECT_EQ(core.GetMessages(buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "");
}

TEST(QELCore, LogOptionsAddUp) {
  QELCore core;
  core.SetLogOption(eLogOff);
  core.SetLogOption(eLogReserved);
  core.SetLogOption(eLogConsole);
  EXPECT_TRUE(core.IsConsoleEchoOn());
  EXPECT_TRUE(core.IsLogReservedFlagOn());
  core.SetLogOption(eLogUnchanged);
  // A value with no case in SetLogOption must leave the flags set above alone.
  core.SetLogOption(static_cast<ELogOption>(9));
  EXPECT_TRUE(core.IsConsoleEchoOn());
  EXPECT_TRUE(core.IsLogReservedFlagOn());
  // Set directly, since no log option turns this flag on, to show that eLogOff clears it too.
  g_LogToDebugger = true;
  core.SetLogOption(eLogOff);
  EXPECT_FALSE(core.IsConsoleEchoOn() || core.IsLogReservedFlagOn() || core.IsDebuggerEchoOn());
  core.SetLogOption(eLogConsoleReserved);
  EXPECT_TRUE(core.IsConsoleEchoOn() && core.IsLogReservedFlagOn());
  core.SetLogOption(eLogOff);

  core.SetReportMode(eReportCompact);
  EXPECT_EQ(core.GetReportMode(), eReportCompact);
  EXPECT_EQ(g_ReportMode, 1);
  core.SetReportMode(eReportFull);
}

}  // namespace
