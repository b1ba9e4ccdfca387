/*
 * Checks the order and dropping of queued events, the pump timing of scripted ones, the one-time
 * taking of an interrupt and the fallback to the process queue.
 */
#include "platform/events.h"

#include <gtest/gtest.h>

namespace {

TEST(Events, QueueDeliversInOrderAndDrops) {
  orv::QueuedEvents q;
  q.Post({orv::RunEventKind::Stop});
  q.Post({orv::RunEventKind::Move, 3, 4});
  orv::RunEvent e;
  ASSERT_TRUE(q.Next(e));
  EXPECT_EQ(e.kind, orv::RunEventKind::Stop);
  ASSERT_TRUE(q.Next(e));
  EXPECT_EQ(e.kind, orv::RunEventKind::Move);
  EXPECT_EQ(e.y, 4);
  EXPECT_FALSE(q.Next(e));
  q.Post({orv::RunEventKind::Close});
  q.DropPending();
  EXPECT_FALSE(q.Next(e));
}

TEST(Events, ScriptedEventsWaitForTheirPump) {
  orv::ScriptedEvents s;
  s.At(2, {orv::RunEventKind::Close});
  orv::RunEvent e;
  s.BeginPump();
  // At pump 1 the event set for pump 2 is not due yet.
  EXPECT_FALSE(s.Next(e));
  s.BeginPump();
  ASSERT_TRUE(s.Next(e));
  EXPECT_EQ(e.kind, orv::RunEventKind::Close);
  EXPECT_FALSE(s.Next(e));
  EXPECT_EQ(s.Pumps(), 2);
}

TEST(Events, InterruptIsTakenOnce) {
  // The flag is process-wide, so one left set earlier would break the next check.
  orv::ClearInterrupt();
  EXPECT_FALSE(orv::TakeInterrupt());
  orv::RequestInterrupt();
  EXPECT_TRUE(orv::InterruptPending());
  EXPECT_TRUE(orv::TakeInterrupt());
  EXPECT_FALSE(orv::TakeInterrupt());
}

TEST(Events, CurrentSourceDefaultsToTheProcessQueue) {
  orv::ScriptedEvents s;
  orv::SetEventSource(&s);
  EXPECT_EQ(&orv::CurrentEventSource(), &s);
  // Restored before s goes out of scope, since the source is held as a bare pointer.
  orv::SetEventSource(nullptr);
  EXPECT_EQ(&orv::CurrentEventSource(), &orv::ProcessEventQueue());
}

}  // namespace
