/*
 * Computes how good a crossover design is: variance sums of its effect groups, each divided into
 * the value an ideal design would give. SetUpIdealValues builds the ideal information matrix,
 * inverts it and stores the ideal sums and factorial bounds. EffectGroupEfficiencies then takes
 * the inverse H of an actual design and turns the same sums into quotients against those ideals,
 * so the ideals must be set up first. The factorial functions split a group's covariance into main
 * effects and two-factor interactions, and FactorialDesignValue turns those variances into
 * efficiencies and a weighted value.
 */
#include "crossover/crossover_efficiency.h"

#include <cmath>
#include <new>
#include <vector>

#include "crossover/crossover_inverse.h"

namespace orv {
namespace {

// C* = T'G*T for G* = diag(d) - sum over blocks of w_b 1_b 1_b' (1_b the
// indicator of the block's cells): the diagonal part cell by cell, the
// rank-one parts through the parameters' sums over each block.
bool IdealInformation(const IdealDesignInputs& in, double** C) {
  const CrossoverModel& model = *in.model;
  const CellParameters& index = *in.cellIndex;
  const int t = in.t, q = model.shape.parameters, cells = model.shape.cells;
  const double n = in.n, p = in.p;
  const double tt = double(t) * t;
  double diag[3], weight[2] = {0.0, 0.0};
  int blockEnd[3] = {t, cells, cells};
  if (IsSecondOrder(model.carryoverModel)) {
    // Each block shares its units evenly among its cells. With n=18, t=3 and p=4 the third block
    // gets 2*18/27 = 1.333 times RLater per cell. The weights stay 0 here, so no block is centred.
    diag[0] = n * in.R.R00 / t;
    diag[1] = n * in.R.R11 / tt;
    diag[2] = (p - 2) * n * in.R.RLater / (tt * t);
    blockEnd[1] = t + t * t;
  } else {
    // Averages the p-1 later periods, one with R11 and p-2 with RLater: for p=4 it is (2*RLater +
    // R11)/3. Below three periods only R11 is left, and the test also keeps p-1 = 0 out of the
    // divisor.
    const double rbar = in.p < 3 ? in.R.R11 : ((p - 2) * in.R.RLater + in.R.R11) / (p - 1);
    diag[0] = n * in.R.R00 / t;
    diag[1] = diag[2] = n * (p - 1) * rbar / tt;
    // A weight of diag/size takes out the block's mean, so a constant added to all t (or t*t)
    // cells of a block carries no information.
    weight[0] = diag[0] / t;
    weight[1] = diag[1] / tt;
  }
  std::vector<double> blockSum[2];
  try {
    blockSum[0].assign(static_cast<size_t>(q), 0.0);
    blockSum[1].assign(static_cast<size_t>(q), 0.0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int a = 0; a < q; ++a)
    for (int b = 0; b < q; ++b) C[a][b] = 0.0;
  // The block number only moves forward, which relies on the cells being visited in ascending
  // order.
  int block = 0;
  for (int c = 0; c < cells; ++c) {
    while (c >= blockEnd[block]) ++block;
    for (int x = index.start[c]; x < index.start[c + 1]; ++x) {
      const int a = index.param[x];
      // Sums are kept for the first two blocks only, because the third has no rank-one part.
      if (block < 2) blockSum[block][a] += index.coef[x];
      for (int y = index.start[c]; y < index.start[c + 1]; ++y)
        C[a][index.param[y]] += diag[block] * index.coef[x] * index.coef[y];
    }
  }
  for (int b = 0; b < 2; ++b) {
    if (weight[b] == 0.0) continue;
    for (int x = 0; x < q; ++x) {
      if (blockSum[b][x] == 0.0) continue;
      for (int y = 0; y < q; ++y) C[x][y] -= weight[b] * blockSum[b][x] * blockSum[b][y];
    }
  }
  return true;
}

// For symmetric matrices this elementwise sum equals the trace of H*M, without forming the
// product.
double ContrastTrace(int t, double** H, double** M) {
  double sum = 0.0;
  for (int i = 0; i < t; ++i)
    for (int j = 0; j < t; ++j) sum += H[i][j] * M[i][j];
  return sum;
}

// Factor f's level of treatment k: (k div s_f) mod n_f.
struct FactorLabels {
  std::vector<int> stride;
  FactorLabels(int F, const int* levels) : stride(static_cast<size_t>(F), 1) {
    // The last factor runs fastest. Levels {2,3} give strides {3,1}, so treatment 4 has level 4/3
    // = 1 of the first factor and 4%3 = 1 of the second.
    for (int f = F - 2; f >= 0; --f) stride[f] = stride[f + 1] * levels[f + 1];
  }
  int Level(int f, int k, const int* levels) const { return (k / stride[f]) % levels[f]; }
};

// Main and pair variances of one group held at cov[offset + i][offset + j].
void GroupFactorialVariances(int t, int F, const int* levels, double** cov, int offset, int group,
                             double** main, double*** pair) {
  // Each result is the trace of the covariance projected on one effect. With levels {2,3} and an
  // identity covariance, total is 6, the mains are 6/3-1 = 1 and 6/2-1 = 2, and the pair is
  // 6-1-2-1 = 2: the degrees of freedom.
  const FactorLabels labels(F, levels);
  double total = 0.0;
  for (int i = 0; i < t; ++i)
    for (int j = 0; j < t; ++j) total += cov[offset + i][offset + j];
  for (int f = 0; f < F; ++f) {
    double same = 0.0;
    for (int i = 0; i < t; ++i)
      for (int j = 0; j < t; ++j)
        if (labels.Level(f, i, levels) == labels.Level(f, j, levels)) same += cov[offset + i][offset + j];
    main[f][group] = same / (double(t) / levels[f]) - total / t;
  }
  // The pairs subtract the main variances, so every main entry of this group must already be
  // filled.
  for (int f = 0; f < F; ++f) {
    for (int h = f + 1; h < F; ++h) {
      double same = 0.0;
      for (int i = 0; i < t; ++i)
        for (int j = 0; j < t; ++j)
          if (labels.Level(f, i, levels) == labels.Level(f, j, levels) &&
              labels.Level(h, i, levels) == labels.Level(h, j, levels))
            same += cov[offset + i][offset + j];
      pair[f][h][group] = same / (double(t) / (double(levels[f]) * levels[h])) - main[f][group] -
                          main[h][group] - total / t;
    }
  }
}

// cov := L H L' for the t rows of L given as (parameter, weight) lists.
using WeightedRow = std::vector<std::pair<int, double>>;
void Congruence(int t, double** H, const std::vector<WeightedRow>& L, double** cov) {
  for (int i = 0; i < t; ++i) {
    for (int j = 0; j < t; ++j) {
      double sum = 0.0;
      for (const auto& a : L[i])
        for (const auto& b : L[j]) sum += a.second * b.second * H[a.first][b.first];
      cov[i][j] = sum;
    }
  }
}

}  // namespace

// Gives 0 for an A that is zero, negative, NaN or mere rounding noise beside the ideal, so an
// inestimable group scores worst instead of dividing by almost nothing.
double EfficiencyQuotient(double ideal, double A) {
  return A > 1e-9 * std::fabs(ideal) ? ideal / A : 0.0;
}

// Sums the variances of all pairwise differences within the group without looping over pairs. For
// size 2 it is H00 + H11 - H01 - H10. A single effect has no difference, so its own variance is
// returned.
double GroupVarianceSum(double** H, int first, int size) {
  if (size == 1) return H[first][first];
  double diagonal = 0.0, offDiagonal = 0.0;
  for (int i = first; i < first + size; ++i) {
    for (int j = first; j < first + size; ++j) {
      if (i == j)
        diagonal += H[i][i];
      else
        offDiagonal += H[i][j];
    }
  }
  return (size - 1) * diagonal - offDiagonal;
}

// False can mean a stop through the poll as well as a failed allocation, so a caller that needs
// the reason must ask the poll.
bool SetUpIdealValues(const IdealDesignInputs& in, IdealDesign& out) {
  const CrossoverModelShape& shape = in.model->shape;
  const int q = shape.parameters, t = in.t;
  OwnedRows<double> H;
  if (!Allocate(H, q, q) || !IdealInformation(in, H.rows())) return false;
  bool outOfMemory = false;
  InvertInformationMatrix(q, H.rows(), in.model->P0.rows(), 1, &outOfMemory, in.poll);  // rank not looked at
  // A stopped inversion may leave H unfinished, so this test has to come before anything reads H.
  if (outOfMemory || (in.poll && in.poll->Stopped())) return false;

  if (in.model->carryoverModel == kInteraction) {
    InteractionIdealValues(t, in.p, H.rows(), out.values);
  } else {
    out.values[0] = ContrastTrace(t, H.rows(), in.M);
    int first = shape.sizes[0];
    for (int g = 1; g < shape.groups; ++g) {
      const int m = shape.sizes[g];
      // One row is enough when the group's block has equal diagonals and equal off-diagonals. With
      // m=3, diagonal 2 and off-diagonal -1, rowSum is 0 and the value 3*(3*2-0) = 18, the same as
      // GroupVarianceSum gives.
      double rowSum = 0.0;
      for (int c = first; c < first + m; ++c) rowSum += H[first][c];
      out.values[g] = m == 1 ? double(m) * m * H[first][first] : m * (m * H[first][first] - rowSum);
      first += m;
    }
  }

  if (in.factorialGroups > 0) {
    FactorialTables& bounds = out.bounds;
    if (!bounds.Allocate(in.factors, in.factorialGroups)) return false;
    if (in.model->carryoverModel == kInteraction) {
      if (!InteractionFactorialVariances(t, in.p, H.rows(), bounds.main.rows(), bounds.pair(),
                                         in.factors, in.levels))
        return false;
    } else if (in.model->carryoverModel == kPlacebo && in.placeboCarryover != 0) {
      // The difference in size between the first two groups is taken as the number of placebos,
      // and only this single bound is computed, not the main and pair tables.
      PlaceboFactorialVariances(t, shape.sizes[0] - shape.sizes[1], H.rows(), &out.placeboVersusDirect);
    } else {
      FactorialVariances(t, in.factorialGroups, H.rows(), bounds.main.rows(), bounds.pair(),
                         in.factors, in.levels);
    }
  }
  return true;
}

// The groups lie one after another in H, so first advances by each size. The ideals must come from
// the same model, since they are matched by group number.
void EffectGroupEfficiencies(const CrossoverModel& model, int t, int p, double** H,
                             const double* ideal, double* eff, double** M) {
  if (model.carryoverModel == kInteraction) {
    InteractionEfficiencies(t, p, H, ideal, eff);
    return;
  }
  const CrossoverModelShape& shape = model.shape;
  eff[0] = EfficiencyQuotient(ideal[0], ContrastTrace(t, H, M));
  int first = shape.sizes[0];
  for (int g = 1; g < shape.groups; ++g) {
    eff[g] = EfficiencyQuotient(ideal[g], GroupVarianceSum(H, first, shape.sizes[g]));
    first += shape.sizes[g];
  }
}

// H holds t direct effects, t carryover effects, then t*t interactions ordered by previous
// treatment and, within it, current treatment: for t=3, m=5 means previous 1, current 2. The first
// two sums add the interactions averaged over the other treatment to each main effect; the third
// removes the row and column parts from the interaction trace.
void InteractionVarianceSums(int t, int p, double** H, double* sums) {
  // Interactions act only in the p-1 periods that have a predecessor, so the direct effects take
  // them with this share.
  const double r = double(p - 1) / p;
  const int base = 2 * t, interactions = t * t;
  double xd = 0.0, xl = 0.0, yCur = 0.0, yPrev = 0.0, yDiag = 0.0;
  for (int m = 0; m < interactions; ++m) {
    const int prev = m / t, cur = m % t;
    xd += H[cur][base + m];
    xl += H[t + prev][base + m];
    yDiag += H[base + m][base + m];
  }
  for (int a = 0; a < t; ++a) {
    for (int j = 0; j < t; ++j) {
      for (int j2 = 0; j2 < t; ++j2) {
        yCur += H[base + j * t + a][base + j2 * t + a];    // equal own treatment a
        yPrev += H[base + a * t + j][base + a * t + j2];   // equal previous treatment a
      }
    }
  }
  sums[0] = GroupVarianceSum(H, 0, t) + 2.0 * r * xd + r * r * yCur / t;
  sums[1] = GroupVarianceSum(H, t, t) + 2.0 * xl + yPrev / t;
  sums[2] = yDiag - (yCur + yPrev) / t;
}

void InteractionIdealValues(int t, int p, double** H, double* ideal) {
  InteractionVarianceSums(t, p, H, ideal);
}

void InteractionEfficiencies(int t, int p, double** H, const double* ideal, double* eff) {
  double sums[3];
  InteractionVarianceSums(t, p, H, sums);
  for (int g = 0; g < 3; ++g) eff[g] = EfficiencyQuotient(ideal[g], sums[g]);
}

// Expects each group to have exactly t parameters, with group g starting at g*t.
void FactorialVariances(int t, int groups, double** H, double** main, double*** pair, int F,
                        const int* levels) {
  for (int g = 0; g < groups; ++g) GroupFactorialVariances(t, F, levels, H, g * t, g, main, pair);
}

void FactorialGroupVariances(int t, int F, const int* levels, double** main, double*** pair,
                             int group, double** cov) {
  GroupFactorialVariances(t, F, levels, cov, 0, group, main, pair);
}

bool InteractionFactorialVariances(int t, int p, double** H, double** main, double*** pair, int F,
                                   const int* levels) {
  OwnedRows<double> cov;
  std::vector<WeightedRow> L;
  try {
    L.assign(static_cast<size_t>(t), {});
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!Allocate(cov, t, t)) return false;
  // For p=4 and t=3 each of the t interactions gets 3/12 = 0.25, so together they weigh (p-1)/p,
  // the share used in InteractionVarianceSums.
  const double directShare = double(p - 1) / (double(p) * t);
  for (int i = 0; i < t; ++i) {
    L[i] = {{i, 1.0}};
    for (int j = 0; j < t; ++j) L[i].push_back({2 * t + j * t + i, directShare});
  }
  Congruence(t, H, L, cov.rows());
  FactorialGroupVariances(t, F, levels, main, pair, 0, cov.rows());
  for (int j = 0; j < t; ++j) {
    // The rows and cov are reused, so the direct group's variances have to be stored before this
    // loop overwrites them. A carryover effect takes its interactions with full weight, 1/t each.
    L[j] = {{t + j, 1.0}};
    for (int c = 0; c < t; ++c) L[j].push_back({2 * t + j * t + c, 1.0 / t});
  }
  Congruence(t, H, L, cov.rows());
  FactorialGroupVariances(t, F, levels, main, pair, 1, cov.rows());
  return true;
}

// Takes the variance of the sum of the first placebos effects and scales it by (t/placebos)
// squared, for instance by 9 for 2 placebos among 6 treatments. The count must not be 0.
void PlaceboFactorialVariances(int t, int placebos, double** H, double* placeboVersusDirect) {
  double sum = 0.0;
  for (int i = 0; i < placebos; ++i)
    for (int j = 0; j < placebos; ++j) sum += H[i][j];
  const double ratio = double(t) / placebos;
  *placeboVersusDirect = ratio * ratio * sum;
}

// Overwrites the variances in main and pair with their efficiencies, so the tables must be
// refilled before another call. The weighted sum is added to *value, which the caller has to
// initialise.
void FactorialDesignValue(int F, int groups, const double* groupWeights, double mainWeight,
                          double pairWeight, double** mainBound, double*** pairBound, double** main,
                          double*** pair, double* value) {
  for (int f = 0; f < F; ++f) {
    for (int g = 0; g < groups; ++g) {
      main[f][g] = EfficiencyQuotient(mainBound[f][g], main[f][g]);
      *value += groupWeights[g] * mainWeight * main[f][g];
    }
  }
  for (int f = 0; f < F; ++f) {
    for (int h = f + 1; h < F; ++h) {
      for (int g = 0; g < groups; ++g) {
        pair[f][h][g] = EfficiencyQuotient(pairBound[f][h][g], pair[f][h][g]);
        *value += groupWeights[g] * pairWeight * pair[f][h][g];
      }
    }
  }
}

bool FactorialTables::Allocate(int F, int groups) {
  // The orv:: is needed because the member function of the same name hides the free one.
  if (!orv::Allocate(main, F, groups)) return false;
  try {
    pairRows.clear();
    pairRows.resize(static_cast<size_t>(F));
    pairs.assign(static_cast<size_t>(F), nullptr);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int f = 0; f < F; ++f) {
    if (!orv::Allocate(pairRows[f], F, groups)) return false;
    // These are borrowed pointers into pairRows, taken only after its final resize. Resizing it
    // later would leave them stale.
    pairs[f] = pairRows[f].rows();
  }
  return true;
}

}  // namespace orv
