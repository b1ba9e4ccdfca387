#pragma once
// A search window for the tests of search states and pre-searches: it always
// runs and shows nothing.
#include "frame/search/interchange_search.h"

namespace orv {

class QuietWindow : public SearchWindow {
 public:
  bool Running() const override { return true; }
  bool OptimumFound() const override { return false; }
  void PumpMessages() override {}
  void TestTimeLimit() override {}
  void SetStatus(const char*) override {}
  void ShowProgressLine(double, double) override {}
  void MarkDesignFound() override {}
  void StopAtOptimum() override {}
  void AnnealingLevelExceeded() override {}
};

}  // namespace orv
