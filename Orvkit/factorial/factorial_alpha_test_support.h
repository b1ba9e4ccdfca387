#pragma once
// Test support of the factorial alpha search: the efficiency factors of a
// developed design by the generic projector method, trace(P_e C+) from the
// dense information matrix of the whole design, independent of the Fourier
// evaluation.
#include <vector>

#include "factorial/factorial_alpha_design.h"
#include "factorial/factorial_search_test_support.h"

namespace orv {

// The r replicates of design[j][p][b] side by side: k x (r s).
inline OwnedRows<int> JoinedReplicates(int k, int s, int r, int*** design) {
  OwnedRows<int> joined(k, r * s);
  for (int j = 0; j < r; ++j)
    for (int p = 0; p < k; ++p)
      for (int b = 0; b < s; ++b) joined[p][j * s + b] = design[j][p][b];
  return joined;
}

// Eff of every effect (requested order) of the r x k x s design; false when
// it is not connected.
inline bool ProjectorEfficiencies(const DesignParameters& request, int k, int s, int r,
                                  int*** design, std::vector<double>* eff) {
  FactorialEffects effects;
  effects.SetUp(request, {request.NumberTreatments, k, s, r, true});
  OwnedRows<int> joined = JoinedReplicates(k, s, r, design);
  return RecountEfficiencies(effects, k, r * s, true, joined.rows(), eff);
}

// The arithmetic weighted efficiency of eff (effect order).
inline double ArithmeticEfficiency(const DesignParameters& request, int k, int s, int r,
                                   const std::vector<double>& eff) {
  FactorialEffects effects;
  effects.SetUp(request, {request.NumberTreatments, k, s, r, true}, false);
  effects.SetMean(EfficiencyMean::kArithmetic);
  return effects.WeightedEfficiency(eff.data());
}

}  // namespace orv
