#pragma once
// What the search benchmarks measure beside the wall clock: the CPU seconds
// of the process (the wall clock of a shared machine also counts other
// people's work) and the message pumps (one per descent step and one per
// pollInterval annealing trials), which depend on the seed alone and so
// compare searches on a busy machine.
#include <time.h>

#include "platform/events.h"

namespace orv {
namespace bench {

inline double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// The process queue's events, counting the pumps; installed while alive.
class CountingEvents : public QueuedEvents {
 public:
  CountingEvents() { SetEventSource(this); }
  ~CountingEvents() override { SetEventSource(nullptr); }
  CountingEvents(const CountingEvents&) = delete;
  CountingEvents& operator=(const CountingEvents&) = delete;
  void BeginPump() override { ++pumps_; }
  void DropPending() override {
    QueuedEvents::DropPending();
    pumps_ = 0;
  }
  long Pumps() const { return pumps_; }

 private:
  long pumps_ = 0;
};

// The seeds a benchmark runs: 444 (the tests' seed) first, then 1, 2, ...
inline int BenchSeed(int i) { return i == 0 ? 444 : i; }

}  // namespace bench
}  // namespace orv
