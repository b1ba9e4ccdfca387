#pragma once
// Long computations outside the trials of a search (start-up inversions and
// products, connected-start and repair loops, the building of tables) ask
// their window every so often whether to go on: the message pump (Stop,
// close, a host's interrupt) and the time test. The work is counted in
// elementary operations, so the window is asked every few milliseconds of
// work whatever the sizes, and a small computation never pays for a poll.
//
// Typical use inside a dense loop:
//
//   for (int row = 0; row < n; ++row) {
//     ...                                   // O(n^2) work
//     if (poll && !poll->Charge(int64_t(n) * n)) return kInterrupted;
//   }
//
// and by a window (frame/window/run_window_services.h): WindowWorkPoll(*this).
#include <cstddef>
#include <cstdint>
#include <functional>

#include "frame/records/row_tables.h"

namespace orv {

// Operations between two questions to the window: a few milliseconds of work.
constexpr int64_t kWorkPollInterval = int64_t{1} << 22;

class WorkPoll {
 public:
  // goOn pumps the window's messages, runs its time test and returns whether
  // the window still runs; an empty function never stops.
  explicit WorkPoll(std::function<bool()> goOn = {}, int64_t interval = kWorkPollInterval);

  // Counts operations done; once interval of them have accumulated the
  // window is asked. False once the window has stopped (and from then on).
  bool Charge(int64_t operations) {
    if (stopped_) return false;
    due_ -= operations;
    return due_ > 0 || Poll();
  }
  // Asks the window now (and starts a new interval).
  bool Poll();
  bool Stopped() const { return stopped_; }
  // Questions asked so far.
  int64_t Polls() const { return polls_; }

 private:
  std::function<bool()> goOn_;
  int64_t interval_;
  int64_t due_;
  int64_t polls_ = 0;
  bool stopped_ = false;
};

// Charges a poll that may be absent (a computation run without a window).
inline bool ChargeWork(WorkPoll* poll, int64_t operations) {
  return poll == nullptr || poll->Charge(operations);
}

// The work of writing bytes of fresh memory: the first touch of its pages
// (a fault every few thousand bytes) makes a byte cost about half an
// operation's time.
constexpr int64_t FreshMemoryWork(size_t bytes) { return static_cast<int64_t>(bytes / 2); }

// A zero-filled rows x cols table whose fill is charged to the poll as it
// goes, so the tables of a large set-up take no seconds without a question
// to the window. False, with the table left empty, once the poll stopped.
template <typename T>
bool ResizePolled(OwnedRows<T>& table, int rows, int cols, WorkPoll* poll) {
  return table.ResizeInSlices(rows, cols,
                              [poll](size_t bytes) { return ChargeWork(poll, FreshMemoryWork(bytes)); });
}

}  // namespace orv
