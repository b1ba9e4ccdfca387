#pragma once
// The factorial effects every factorial search judges a design by: the main
// effect of each factor, then every two-factor interaction (pairs i < j in
// lexicographic order), E = f (f + 1) / 2 effects in all.
//
// Treatment t of factors with levels l1 .. lf is the level combination
// (a1, .., af) with t = (..((a1 l2 + a2) l3 + a3)..) lf + af: factor 1
// changes slowest. Effect e has L[e] - 1 degrees of freedom (L = li for a
// main effect, (li - 1)(lj - 1) + 1 for an interaction) and weight W[e]
// (the request's main or interaction weight, normalised to add up to 1).
//
// With M the inverse of the design's (augmented) information matrix and r
// the replication, the efficiency factor of effect e is
//   Eff[e] = trace(P[e]) / (r trace(P[e] M)),
// P[e] the projector onto the effect's contrasts. The searches minimise
//   s = (v - 1) sum_e W[e] / Eff[e]
// and show the weighted (harmonic) efficiency factor eps = (v - 1) / s
// against the bound 1. The alpha class takes the arithmetic mean
// eps = sum_e W[e] Eff[e] instead (EfficiencyMean::kArithmetic) and scores
// s = (v - 1) / eps; its values do not compare with the harmonic ones.
//
// Typical use by a factorial search:
//
//   FactorialEffects effects;
//   if (!effects.SetUp(params, {v, k, b, r, true})) ...;  // out of memory
//   double s = effects.Score(M, r, eff.data());
#include <cstdint>
#include <vector>

#include "frame/records/design_parameters.h"
#include "frame/records/row_tables.h"
#include "frame/numeric/work_poll.h"
#include "frame/state/output_design.h"
#include "frame/records/design_parameters.h"
#include "frame/records/row_tables.h"

namespace orv {

// The design shape the main-effect bounds are taken for: k plots per block
// (rows) and c blocks (columns) with replication r; block false for a
// row-column design.
struct FactorialShape {
  int v = 0;
  int k = 0;
  int c = 0;
  int r = 0;
  bool block = true;
};

// How the effects' efficiency factors are averaged into eps.
enum class EfficiencyMean {
  kHarmonic,    // eps = 1 / sum W / Eff, s = (v - 1) sum W / Eff
  kArithmetic,  // eps = sum W Eff, s = (v - 1) / eps
};

// Level combination of treatment t (factor 1 first).
std::vector<int> TreatmentLevels(int t, int nFactors, const int levels[]);

class FactorialEffects {
 public:
  // Sets up the effects of p's factors for the shape: labels and
  // g_NumberOfEffects, level counts, normalised weights, the main-effect
  // bounds in FactorialUpperBounds of g_DesignResults and their weighted sum,
  // the interaction bounds (kept for WriteResults) and (withProjectors) the
  // projectors. False when the projectors would not
  // fit the library's table cap (nothing is allocated then), or when the
  // poll stopped their building (poll->Stopped() then).
  bool SetUp(const DesignParameters& p, const FactorialShape& shape, bool withProjectors = true,
             WorkPoll* poll = nullptr);

  void SetMean(EfficiencyMean mean) { mean_ = mean; }

  int Factors() const { return f_; }
  int Count() const { return E_; }
  const std::vector<int>& Levels() const { return L_; }
  const std::vector<double>& Weights() const { return W_; }
  // sum over the main effects of W[e] / bound[e].
  double BoundSum() const { return boundSum_; }
  const FactorialShape& Shape() const { return shape_; }
  // The projectors, one v x v table per effect (null before SetUp).
  double*** Projectors() { return pointers_.empty() ? nullptr : pointers_.data(); }
  // What the projectors of the last SetUp need against the table cap.
  const TableNeed& ProjectorNeed() const { return projectorNeed_; }

  // eff := Eff of every effect for the inverse M; returns s.
  double Score(double** M, int r, double* eff);
  // s of given efficiency factors: (v - 1) sum W / Eff, or (v - 1) / eps
  // (infinite at eps = 0) for the arithmetic mean.
  double ScoreOf(const double* eff) const;
  // eps := 1 / sum W / Eff, or sum W Eff for the arithmetic mean.
  double WeightedEfficiency(const double* eff) const;
  // Bound of effect e: the main-effect bounds of SetUp, then the values of
  // the interactions attainable when both their main effects reach their
  // bounds (not upper bounds of the interactions' efficiency factors).
  const std::vector<double>& Bounds() const { return bounds_; }
  // The bound of eps.
  static constexpr double kBound = 1.0;
  // Writes the interaction entries of Bounds() after the main ones in
  // FactorialUpperBounds, with eff into FactorialEfficiencyFactors.
  void WriteResults(const double* eff) const;

 private:
  double WeightedReciprocalSum(const double* eff) const;

  FactorialShape shape_;
  EfficiencyMean mean_ = EfficiencyMean::kHarmonic;
  int f_ = 0;
  int E_ = 0;
  std::vector<int> L_;
  std::vector<double> W_;
  double boundSum_ = 0.0;
  std::vector<double> bounds_;
  TableNeed projectorNeed_;
  std::vector<OwnedRows<double>> projectors_;
  std::vector<double**> pointers_;
};

}  // namespace orv
