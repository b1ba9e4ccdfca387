#include "factorial/factorial_effects.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "factorial/factorial_globals.h"
#include "factorial/factorial_services.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "frame/numeric/upper_bounds.h"

namespace orv {

std::vector<int> TreatmentLevels(int t, int nFactors, const int levels[]) {
  std::vector<int> a(nFactors);
  for (int i = nFactors - 1; i >= 0; --i) {
    a[i] = t % levels[i];
    t /= levels[i];
  }
  return a;
}

bool FactorialEffects::SetUp(const DesignParameters& p, const FactorialShape& shape,
                             bool withProjectors, WorkPoll* poll) {
  shape_ = shape;
  f_ = p.NumberOfFactors;
  E_ = SetEffectLabels(f_);
  // Validation caps the factors at 4 (10 effects) and refuses 1-level
  // factors and two zero weights, so no 0 / 0 follows.
  assert(E_ > 0);
  L_.assign(E_, 0);
  W_.assign(E_, 0.0);
  for (int i = 0; i < f_; ++i) {
    assert(p.FactorLevels[i] >= 2);
    L_[i] = p.FactorLevels[i];
    W_[i] = p.WeightsMainFactorial;
  }
  int e = f_;
  for (int i = 0; i < f_; ++i) {
    for (int j = i + 1; j < f_; ++j, ++e) {
      L_[e] = (L_[i] - 1) * (L_[j] - 1) + 1;
      W_[e] = g_IncludeInteractions ? p.WeightsIntFactorial : 0.0;
    }
  }
  double sum = 0.0;
  for (double w : W_) sum += w;
  if (!std::isfinite(sum)) {
    // Finite weights near DBL_MAX overflow their sum: scaled by the largest
    // first, they sum to at most the effect count.
    const double largest = *std::max_element(W_.begin(), W_.end());
    sum = 0.0;
    for (double& w : W_) sum += (w /= largest);
  }
  assert(sum > 0.0);
  for (double& w : W_) w /= sum;

  // Main effect i bounded as li treatments on (v r) / li plots each of the
  // same block or row-column shape.
  boundSum_ = 0.0;
  for (int i = 0; i < f_; ++i) {
    BoundRequest q;
    q.v = L_[i];
    q.k = shape.k;
    q.c = shape.c;
    q.r = static_cast<int>(static_cast<int64_t>(shape.v) * shape.r / L_[i]);
    q.block = shape.block;
    q.g = 1;
    q.gflag = 1;
    q.byParts = true;
    g_DesignResults.FactorialUpperBounds[i] = EfficiencyUpperBound(q);
    boundSum_ += W_[i] / g_DesignResults.FactorialUpperBounds[i];
  }
  // The interaction values are the same at every recorded design: computed
  // once, written with each stored design.
  bounds_.assign(E_, 0.0);
  for (int i = 0; i < f_; ++i) bounds_[i] = g_DesignResults.FactorialUpperBounds[i];
  double bound = kBound;
  InteractionUpperBounds(shape.block ? 1 : 0, shape.v, shape.k, shape.c, shape.r, f_, L_.data(),
                         boundSum_, bounds_.data(), E_, &bound);

  projectors_.clear();
  pointers_.clear();
  if (!withProjectors) return true;
  const uint64_t cells = uint64_t(E_) * uint64_t(shape.v) * uint64_t(shape.v);
  projectorNeed_ = OneTableNeed(cells, sizeof(double));
  if (!projectorNeed_) return false;
  projectors_.reserve(E_);
  for (int k = 0; k < E_; ++k) {
    projectors_.emplace_back(shape.v, shape.v);
    pointers_.push_back(projectors_.back().rows());
  }
  return FactorialEffectProjectors(E_ - f_, shape.v, f_, L_.data(), pointers_.data(), poll);
}

double FactorialEffects::Score(double** M, int r, double* eff) {
  EffectEfficiencies(E_, Projectors(), shape_.v, r, M, eff);
  return ScoreOf(eff);
}

double FactorialEffects::WeightedReciprocalSum(const double* eff) const {
  double sum = 0.0;
  for (int e = 0; e < E_; ++e) sum += W_[e] / eff[e];
  return sum;
}

double FactorialEffects::ScoreOf(const double* eff) const {
  if (mean_ == EfficiencyMean::kHarmonic) return (shape_.v - 1) * WeightedReciprocalSum(eff);
  const double eps = WeightedEfficiency(eff);
  return eps > 0.0 ? (shape_.v - 1) / eps : std::numeric_limits<double>::infinity();
}

double FactorialEffects::WeightedEfficiency(const double* eff) const {
  if (mean_ == EfficiencyMean::kHarmonic) return 1.0 / WeightedReciprocalSum(eff);
  double sum = 0.0;
  for (int e = 0; e < E_; ++e) sum += W_[e] * eff[e];
  return sum;
}

void FactorialEffects::WriteResults(const double* eff) const {
  for (int e = 0; e < E_; ++e) {
    if (e >= f_) g_DesignResults.FactorialUpperBounds[e] = bounds_[e];
    g_DesignResults.FactorialEfficiencyFactors[e] = eff[e];
  }
}

}  // namespace orv
