#include "frame/numeric/work_poll.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(WorkPoll, AsksOncePerIntervalOfWorkAndStaysStopped) {
  int asked = 0;
  bool running = true;
  WorkPoll poll(
      [&] {
        ++asked;
        return running;
      },
      100);
  // 99 operations: not due yet; the 100th asks.
  EXPECT_TRUE(poll.Charge(99));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(poll.Charge(1));
  EXPECT_EQ(asked, 1);
  // A charge of several intervals asks once and starts a new interval.
  EXPECT_TRUE(poll.Charge(1000));
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(poll.Charge(99));
  EXPECT_EQ(asked, 2);
  running = false;
  EXPECT_FALSE(poll.Charge(1));
  EXPECT_TRUE(poll.Stopped());
  // Stopped for good: no further question, even when the window would run.
  running = true;
  EXPECT_FALSE(poll.Charge(1000));
  EXPECT_FALSE(poll.Poll());
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(poll.Polls(), 3);
}

TEST(WorkPoll, WithoutAWindowItNeverStops) {
  WorkPoll poll;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(poll.Charge(kWorkPollInterval));
  EXPECT_EQ(poll.Polls(), 10);
  EXPECT_TRUE(ChargeWork(nullptr, int64_t{1} << 40));
  WorkPoll every([] { return true; }, 0);  // a non-positive interval: every operation
  EXPECT_TRUE(every.Charge(1));
  EXPECT_EQ(every.Polls(), 1);
}

// A table filled with the poll is zero-filled and asked about once per
// interval of its fresh memory's work; a stop during the fill leaves it
// empty, whatever it held before.
TEST(WorkPoll, PolledFillAsksAsItGoesAndAStopLeavesTheTableEmpty) {
  const int rows = 300, cols = 1000;  // 300,000 cells: five slices
  const int64_t work = FreshMemoryWork(sizeof(double) * rows * cols);
  WorkPoll poll([] { return true; }, work / 10);
  OwnedRows<double> table(2, 2, 7.0);
  ASSERT_TRUE(ResizePolled(table, rows, cols, &poll));
  EXPECT_EQ(table.rowCount(), rows);
  EXPECT_EQ(table.colCount(), cols);
  EXPECT_EQ(table[rows - 1][cols - 1], 0.0);
  EXPECT_EQ(table[0][0], 0.0);
  EXPECT_GE(poll.Polls(), 4);  // a question per slice at most
  EXPECT_LE(poll.Polls(), 10);
  for (int stopAt : {1, 2, 4}) {
    SCOPED_TRACE(stopAt);
    int asked = 0;
    WorkPoll stopping([&] { return ++asked < stopAt; }, 1);
    OwnedRows<int> ints(3, 3, 5);
    EXPECT_FALSE(ResizePolled(ints, rows, cols, &stopping));
    EXPECT_EQ(asked, stopAt);
    EXPECT_EQ(ints.rowCount(), 0);
    EXPECT_EQ(ints.colCount(), 0);
  }
  OwnedRows<int> unpolled;
  EXPECT_TRUE(ResizePolled(unpolled, 4, 5, nullptr));
  EXPECT_TRUE(unpolled == OwnedRows<int>(4, 5));
}

}  // namespace
}  // namespace orv
