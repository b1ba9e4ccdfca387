/*
 * Drives the terminal view against a temporary stream and the recording view in memory, and
 * compares what each one holds with exact expected values. Each terminal test passes its own
 * stream, so its output stays off standard error, and makes calls both before and after Show(true)
 * to see what a hidden view drops or remembers. The stream is read back whole, so order, spacing
 * and missing lines all count.
 */
#include "platform/progress_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/run_window_ids.h"
#include "platform/test_hooks.h"

namespace {

using orv::ReadAll;

TEST(TerminalView, WritesOnlyWhileShown) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  orv::TerminalView view(f);
  view.SetItemText(orv::IDC_BOUND_VALUE, "  0.800000");
  view.ProgressLine("0.500000", " 62.500", "     1");
  // ReadAll rewinds but then reads to end of file, so later writes may follow without a seek and
  // are appended.
  EXPECT_EQ(ReadAll(f), "");

  view.Show(true);
  view.SetItemText(orv::IDC_STATUS, "Running");
  // The repeated status must add no line: the expected text holds "Status: Running" once.
  view.SetItemText(orv::IDC_STATUS, "Running");
  view.SetItemText(orv::IDC_BOUND_VALUE, "  0.800000");
  view.SetItemText(1011, "0.750000");  // cells are not echoed one by one
  // The column titles must come with this first visible line; the progress line sent while hidden
  // must not have used them up.
  view.ProgressLine("0.750000", " 93.750", "     5");
  view.ProgressLine("0.800000", "100.000", "     6");
  view.SetItemText(orv::IDC_STATUS, "Optimum");
  EXPECT_EQ(ReadAll(f),
            "Status: Running\n"
            "Upper bound of average efficiency factor:   0.800000\n"
            "   value % bound   secs\n"
            "0.750000  93.750      5\n"
            "0.800000 100.000      6\n"
            "Status: Optimum\n");
  std::fclose(f);
}

TEST(TerminalView, BoundIsNamedAsTheWindowNamesIt) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  orv::TerminalView view(f);
  // A label set while hidden is remembered, and its line break is written as one space.
  view.SetItemText(orv::IDC_BOUND_LABEL, "Upper bound for\nweighted efficiency factor");
  view.Show(true);
  view.SetItemText(orv::IDC_BOUND_VALUE, "  0.444444");
  // A space before the line break must not give two spaces.
  view.SetItemText(orv::IDC_BOUND_LABEL, "Upper bound of \naverage efficiency factor");
  view.SetItemText(orv::IDC_BOUND_VALUE, "  0.800000");
  EXPECT_EQ(ReadAll(f),
            "Upper bound for weighted efficiency factor:   0.444444\n"
            "Upper bound of average efficiency factor:   0.800000\n");
  std::fclose(f);
}

// The crossover window's status and its value table reach the terminal as
// the run window's do.
TEST(TerminalView, CrossoverStatusAndValueLines) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  orv::TerminalView view(f);
  // Sent while hidden, so the titles may appear only once below.
  view.ValueLine({"  Direct", "    Time"});
  view.Show(true);
  view.SetItemText(orv::IDC_CROSSOVER_STATUS, "Descent");
  view.ValueLine({"  Direct", "    Time"});
  view.ValueLine({"  0.8000", "       2"});
  view.SetItemText(orv::IDC_CROSSOVER_STATUS, "Annealing");
  EXPECT_EQ(ReadAll(f),
            "Status: Descent\n"
            "  Direct     Time\n"
            "  0.8000        2\n"
            "Status: Annealing\n");
  std::fclose(f);
}

TEST(RecordingView, KeepsItemsAndLines) {
  orv::RecordingView view;
  view.SetItemText(5, "a");
  view.SetItemText(5, "b");
  view.ProgressLine("1", "2", "3");
  EXPECT_EQ(view.Item(5), "b");
  EXPECT_EQ(view.Item(6), "");
  // The items map keeps the last text for an id, while itemWrites keeps both writes.
  EXPECT_EQ(view.itemWrites.size(), 2u);
  ASSERT_EQ(view.lines.size(), 1u);
  EXPECT_EQ(view.lines[0][2], "3");
}

}  // namespace
