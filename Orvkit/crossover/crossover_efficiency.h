#pragma once
// Efficiency factors of a crossover design from H, a generalised inverse of
// its information matrix (parameters in effect-group order, crossover_model.h).
//
// The efficiency of an effect group is ideal / A: A the group's variance sum
// in the design, the ideal value the same sum in an ideal design (every
// treatment n/t times in the first period, every ordered pair (previous,
// own) (p - 1) n / t^2 times). A quotient is taken only when
// A > 1e-9 |ideal|, else the efficiency is 0 (a zero or negative divisor
// never gives a NaN, and small variance sums of good designs are kept).
//   direct group:   A_0 = trace(M H) over the t direct effects (M the
//                   contrast matrix), the weighted sum of pairwise variances;
//   a further group of m parameters: A_g = (m - 1) sum H_ii - sum_(i!=j) H_ij
//                   = sum over pairs of Var(theta_i - theta_j), or H_ss when
//                   the group has one parameter.
// Model 2 reads its groups as adjusted effects (InteractionVarianceSums).
//
//   IdealDesign ideal;                           // once per search or evaluation
//   SetUpIdealValues(inputs, ideal);
//   EffectGroupEfficiencies(model, t, p, H, ideal.values, eff, M);
#include "crossover/crossover_model.h"
#include "crossover/crossover_residual.h"
#include "frame/numeric/work_poll.h"

namespace orv {

// ideal / A, or 0 unless A > 1e-9 |ideal|.
double EfficiencyQuotient(double ideal, double A);

// Sum over pairs of Var(theta_i - theta_j) of the parameters first ..
// first + size - 1: (size - 1) sum H_ii - sum_(i!=j) H_ij; H_ss for one.
double GroupVarianceSum(double** H, int first, int size);

// What the ideal design needs besides H*.
struct IdealDesignInputs {
  int t = 0;
  int p = 0;                       // periods
  int n = 0;                       // subjects
  CrossoverModel* model = nullptr;
  const CellParameters* cellIndex = nullptr;
  double** M = nullptr;            // contrast matrix (t x t)
  DiagonalSummaries R;
  // Factorial treatments: the bounds are computed for this many groups
  // (0: not factorial).
  int factorialGroups = 0;
  int factors = 0;
  const int* levels = nullptr;
  int placeboCarryover = 0;
  // Asked during the ideal design's inverse; once it has stopped,
  // SetUpIdealValues gives up (false, poll->Stopped() telling why).
  WorkPoll* poll = nullptr;
};

// Factorial tables as row pointers: main F x groups, pair F x F x groups.
struct FactorialTables {
  OwnedRows<double> main;
  std::vector<OwnedRows<double>> pairRows;
  std::vector<double**> pairs;
  bool Allocate(int F, int groups);
  double*** pair() { return pairs.data(); }
};

struct IdealDesign {
  double values[kCrossoverMaxGroups] = {0.0, 0.0, 0.0};
  FactorialTables bounds;               // factorial treatments only
  double placeboVersusDirect = 0.0;
};

// The ideal cell information G* (zero between the first-period cells and the
// rest):
//   model 8:  diagonal n R00/t on the t first-period cells, n R11/t^2 on the
//             t^2 cells with one predecessor, (p - 2) n RLater / t^3 on the rest;
//   others:   a (I - J/t) on the first-period cells, a = n R00/t, and
//             b (I - J/t^2) on the others, b = n (p - 1) Rbar / t^2 with
//             Rbar = R11 for p < 3, else ((p - 2) RLater + R11)/(p - 1).
// C* = T'G*T, H* its pseudo-inverse (eigen route); then for model 2 the
// interaction sums, otherwise ideal[0] = trace(M H*) and, for each further
// group (first parameter s, m parameters, exchangeable in the ideal design),
// ideal[g] = m (m H*_ss - sum over the group of H*_sc), or m^2 H*_ss when
// m = 1; with factorial treatments the factorial variances of H* as the
// bounds. False when memory runs out.
bool SetUpIdealValues(const IdealDesignInputs& in, IdealDesign& out);

// Effect-group efficiencies into eff[0 .. groups-1]; model 2 through
// InteractionEfficiencies.
void EffectGroupEfficiencies(const CrossoverModel& model, int t, int p, double** H,
                             const double* ideal, double* eff, double** M);

// Model 2, r = (p - 1)/p, interaction m = 0..t^2-1 at parameter 2t + m with
// previous treatment m div t and own treatment m mod t:
//   A_0 = S_D + 2 r X_D + r^2 Y_cur / t     (direct i as tau_i + (r/t) sum_j gamma(j, i))
//   A_1 = S_L + 2 X_L + Y_prev / t          (carry-over j as lambda_j + (1/t) sum_c gamma(j, c))
//   A_2 = Y_diag - (Y_cur + Y_prev) / t     (the double-centred interactions)
// with S_D, S_L the pairwise sums of the direct and carry-over groups,
// X_D = sum_m H[cur(m)][2t+m], X_L = sum_m H[t+prev(m)][2t+m], and Y_cur,
// Y_prev the sums of H over interaction pairs with equal own, resp. previous,
// treatment, Y_diag its trace over the interactions.
void InteractionVarianceSums(int t, int p, double** H, double* sums);
void InteractionIdealValues(int t, int p, double** H, double* ideal);
void InteractionEfficiencies(int t, int p, double** H, const double* ideal, double* eff);

// Factorial variances (F factors with their levels, product t; treatment k
// has level (k div s_f) mod n_f of factor f, s_f the product of the levels
// after f). For group g, S(set) = sum of H over pairs of treatments in the
// set and total = S(all):
//   main[f][g]    = sum over levels a of S(level a) / (t / n_f) - total / t
//   pair[f][h][g] = sum over (a, b) of S(levels a, b) / (t / (n_f n_h))
//                   - main[f][g] - main[h][g] - total / t           (f < h)
// FactorialVariances takes group g at parameters g t .. g t + t - 1 of H.
void FactorialVariances(int t, int groups, double** H, double** main, double*** pair, int F,
                        const int* levels);
// The same for one group given as a t x t covariance.
void FactorialGroupVariances(int t, int F, const int* levels, double** main, double*** pair,
                             int group, double** cov);
// Model 2: groups 0 and 1 from the covariances of the adjusted direct effects
// tau_i + ((p - 1)/(p t)) sum_j gamma(j, i) and carry-overs
// lambda_j + (1/t) sum_c gamma(j, c). False when memory runs out.
bool InteractionFactorialVariances(int t, int p, double** H, double** main, double*** pair, int F,
                                   const int* levels);
// Model 5 with placebo carry-over: only the placebo-versus-direct value
// (t/z)^2 times the sum of H over the z placebos' direct effects.
void PlaceboFactorialVariances(int t, int placebos, double** H, double* placeboVersusDirect);

// main := mainBound / main and pair := pairBound / pair (EfficiencyQuotient),
// adding groupWeights[g] mainWeight main[f][g] and groupWeights[g]
// pairWeight pair[f][h][g] (f < h) to *value.
void FactorialDesignValue(int F, int groups, const double* groupWeights, double mainWeight,
                          double pairWeight, double** mainBound, double*** pairBound, double** main,
                          double*** pair, double* value);

}  // namespace orv
