/*
 * Puts the question to goOn_ after restarting the interval, and latches the first refusal, so
 * nothing is asked afterwards.
 */
#include "frame/numeric/work_poll.h"

#include <utility>

namespace orv {

WorkPoll::WorkPoll(std::function<bool()> goOn, int64_t interval)
    : goOn_(std::move(goOn)), interval_(interval > 0 ? interval : 1), due_(interval_) {}

bool WorkPoll::Poll() {
  if (stopped_) return false;
  due_ = interval_;
  ++polls_;
  if (goOn_ && !goOn_()) stopped_ = true;
  return !stopped_;
}

}  // namespace orv
