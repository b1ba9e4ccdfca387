/*
 * Checks the seconds source against the real calendar and a manual clock, and the elapsed-time
 * subtraction across the signed 32-bit wrap.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

namespace {

TEST(Clock, DefaultFollowsCalendarTime) {
  const int32_t before = static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr)));
  const int32_t now = orv::NowSeconds();
  EXPECT_LE(orv::ElapsedSeconds(before, now), 1);
  EXPECT_GE(orv::ElapsedSeconds(before, now), 0);
}

TEST(Clock, FakeClockInstallsAndRestores) {
  {
    orv::FakeClock clock(500);
    EXPECT_EQ(orv::NowSeconds(), 500);
    clock.Advance(7);
    EXPECT_EQ(orv::NowSeconds(), 507);
  }
  EXPECT_NE(orv::NowSeconds(), 507);
}

TEST(Clock, ElapsedSurvivesTheWrap) {
  // Two steps reach INT32_MAX, one more wraps to INT32_MIN, and 3 follow: 6 in all.
  EXPECT_EQ(orv::ElapsedSeconds(INT32_MAX - 2, INT32_MIN + 3), 6);
  EXPECT_EQ(orv::ElapsedSeconds(-10, 5), 15);
  orv::FakeClock clock(INT32_MAX);
  clock.Advance(4);
  EXPECT_EQ(orv::ElapsedSeconds(INT32_MAX, orv::NowSeconds()), 4);
}

}  // namespace
