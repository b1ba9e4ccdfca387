#pragma once
// What the factorial benchmarks share: a hidden run's progress lines timed.
#include <chrono>
#include <cstdlib>

#include "platform/progress_view.h"

namespace orv {
namespace benchtest {

using Clock = std::chrono::steady_clock;

// Notes the time and value of every progress line: one per stored design.
class TimingView : public RunView {
 public:
  void Show(bool) override {}
  void SetTitle(const char*) override {}
  void SetItemText(int, const char*) override {}
  void ProgressLine(const char* value, const char*, const char*) override {
    last = Clock::now();
    efficiency = std::atof(value);
  }
  Clock::time_point last{};
  double efficiency = 0.0;
};

}  // namespace benchtest
}  // namespace orv
