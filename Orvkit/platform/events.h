#pragma once
// Events addressed to the running run window: the Stop button, a close
// request and a move. The message pump of the window drains the current
// event source once per search step and never blocks.
//
// A process-wide interrupt request (set by a host's Ctrl-C handler; the library
// installs no signal handler) reaches the running window as a close request.
// It stays pending until something takes it: the next window's message pump
// (also when it came before that window started), the driver between stages,
// the writer of a found design, or the host after the call.
#include <deque>
#include <map>

namespace orv {

enum class RunEventKind { Stop, Close, Move };

struct RunEvent {
  RunEventKind kind = RunEventKind::Stop;
  int x = 0;
  int y = 0;
};

class EventSource {
 public:
  virtual ~EventSource() = default;
  // Called once at the start of every pump.
  virtual void BeginPump() {}
  // Takes the next waiting event; false when none is waiting.
  virtual bool Next(RunEvent& event) = 0;
  // Drops what is waiting (a window starts; earlier events had no window).
  virtual void DropPending() = 0;
};

// A plain queue: events posted by the host or a test.
class QueuedEvents : public EventSource {
 public:
  void Post(const RunEvent& event) { queue_.push_back(event); }
  bool Next(RunEvent& event) override;
  void DropPending() override { queue_.clear(); }
  bool Empty() const { return queue_.empty(); }

 private:
  std::deque<RunEvent> queue_;
};

// Events delivered at given pumps (pump 1 is the first pump of a window); for tests.
class ScriptedEvents : public EventSource {
 public:
  void At(long pump, const RunEvent& event) { script_.emplace(pump, event); }
  void BeginPump() override { ++pumps_; }
  bool Next(RunEvent& event) override;
  void DropPending() override { pumps_ = 0; }
  long Pumps() const { return pumps_; }

 private:
  std::multimap<long, RunEvent> script_;
  long pumps_ = 0;
};

// The source the run windows poll; the process queue unless replaced.
EventSource& CurrentEventSource();
void SetEventSource(EventSource* source);  // null restores the process queue
QueuedEvents& ProcessEventQueue();

// Async-signal-safe: a host's SIGINT handler may call it.
void RequestInterrupt() noexcept;
bool InterruptPending() noexcept;
// Returns true once per request and clears it.
bool TakeInterrupt() noexcept;
void ClearInterrupt() noexcept;

}  // namespace orv
