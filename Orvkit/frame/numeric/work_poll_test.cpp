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

}  // namespace
}  // namespace orv
