#pragma once
// What the spatial stages share around their search: the record-best step
// and the end of a stage whose start is singular.
#include <functional>
#include <utility>

#include "frame/interchange_search.h"

class CRunDialog;

namespace orv {

// The record-best step of a spatial stage: an efficiency factor above the
// best so far by more than 1e-7 is written to *slot and stored with its
// layout; every value handed in becomes the annealing's reference.
class SpatialRecordStep {
 public:
  SpatialRecordStep(SearchWindow& window, double bound, double* slot,
                    std::function<double(double)> efficiencyOf, std::function<void()> store)
      : window_(window), bound_(bound), slot_(slot), efficiencyOf_(std::move(efficiencyOf)),
        store_(std::move(store)) {}

  bool operator()(double value) {
    const double efficiency = efficiencyOf_(value);
    if (efficiency > best_ + 1e-7) {
      best_ = efficiency;
      *slot_ = efficiency;
      RecordBestDesign(window_, efficiency, bound_, store_);
    }
    return true;
  }

 private:
  SearchWindow& window_;
  double bound_;
  double* slot_;
  std::function<double(double)> efficiencyOf_;
  std::function<void()> store_;
  double best_ = 0.0;
};

// The moves of a spatial stage never change whether its information matrix
// is singular: a singular start says so and ends the stage without a design.
void EndOnSingularSpatialStart(CRunDialog& dialog);

}  // namespace orv
