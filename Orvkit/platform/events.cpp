/*
 * Supplies run-window events from a replaceable source, and keeps a separate process-wide
 * interrupt flag that dropping queued events does not touch.
 */
#include "platform/events.h"

#include <csignal>

namespace orv {
namespace {

// This type lets a signal handler set the flag while normal code reads it.
volatile std::sig_atomic_t g_InterruptRequested = 0;
EventSource* g_Source = nullptr;

}  // namespace

bool QueuedEvents::Next(RunEvent& event) {
  if (queue_.empty()) return false;
  event = queue_.front();
  queue_.pop_front();
  return true;
}

bool ScriptedEvents::Next(RunEvent& event) {
  auto it = script_.begin();
  // The multimap is sorted by pump, so its first entry is the earliest; one set for pump 2 waits
  // until pumps_ reaches 2.
  if (it == script_.end() || it->first > pumps_) return false;
  event = it->second;
  script_.erase(it);
  return true;
}

QueuedEvents& ProcessEventQueue() {
  static QueuedEvents queue;
  return queue;
}

EventSource& CurrentEventSource() { return g_Source ? *g_Source : ProcessEventQueue(); }

void SetEventSource(EventSource* source) { g_Source = source; }

void RequestInterrupt() noexcept { g_InterruptRequested = 1; }

bool InterruptPending() noexcept { return g_InterruptRequested != 0; }

bool TakeInterrupt() noexcept {
  if (g_InterruptRequested == 0) return false;
  g_InterruptRequested = 0;
  return true;
}

void ClearInterrupt() noexcept { g_InterruptRequested = 0; }

}  // namespace orv
