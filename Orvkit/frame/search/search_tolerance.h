#pragma once
// The searches' tolerance: a trial improves on the best (or reaches a bound)
// only by more than this, and values closer than it tie. Objectives are
// efficiency factors and traces of order 1, so 1e-7 separates real changes
// from rounding.

namespace orv {

constexpr double kSearchTolerance = 1e-7;

}  // namespace orv
