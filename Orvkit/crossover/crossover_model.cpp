/*
 * Turns a model number and a treatment count into the tables an evaluation needs: the shape, the
 * parameter map in cell form and the null-space projectors. BuildCrossoverModel takes the shape
 * from ShapeOfModel, sizes the tables and runs one builder, which appends (cell, coefficient)
 * pairs per parameter and fills P0 and, for two models, P1. IndexCellParameters then transposes
 * the finished map into per-cell lists, so it must run after the build. The cell numbers written
 * by the builders have to agree with CellOfUnit, through which BuildCellDesign codes a design.
 */
#include "crossover/crossover_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace orv {
namespace {

// (sizes, required rank) per model; q and the group count follow.
struct ModelRow {
  int groups;
  int64_t size[3];
  int64_t rank;
};

// The rank is q minus the number of independent directions in the model's P0, so a change to a
// projector must be matched here. For model 2, q = t^2 + 2t and P0 has t + 2 directions, which
// leaves t^2 + t - 2. Zero groups mark an unknown model.
ModelRow RowOf(int model, int64_t t, int64_t z) {
  switch (model) {
    case kNoCarryover:
    case kProportionality:
      return {1, {t, 0, 0}, t - 1};
    case kAdditive:
      return {2, {t, t, 0}, 2 * t - 2};
    case kInteraction:
      return {3, {t, t, t * t}, t * t + t - 2};
    case kSelfAdjacency:
      return {3, {t, t, t}, 3 * t - 2};
    case kPlacebo:
      return {2, {t, t - z, 0}, 2 * t - z - 1};
    case kNoSelfCarryover:
    case kTreatmentDecay:
      return {2, {t, t, 0}, 2 * t - 1};
    case kSecondOrder:
      return {3, {t, t, t}, 3 * t - 3};
    default:
      return {0, {0, 0, 0}, 0};
  }
}

// The -1 lets callers detect a size that does not fit instead of working with a wrapped one.
int FitInt(int64_t v) { return (v < 0 || v > INT32_MAX) ? -1 : static_cast<int>(v); }

// The two lists stay parallel: entry k of coef belongs to entry k of cells.
void AddEntry(CrossoverModel& m, int parameter, int cell, double coef) {
  m.cells[parameter].push_back(cell);
  m.coef[parameter].push_back(coef);
}

// The all-1/size block on parameters first .. first + size - 1 of P.
void AddUniformBlock(OwnedRows<double>& P, int first, int size, double value) {
  // Assigns rather than adds, so the blocks of one projector must not overlap. With value 1/size
  // the block is idempotent: each entry of its square is size * (1/size)^2 = 1/size.
  for (int i = first; i < first + size; ++i)
    for (int j = first; j < first + size; ++j) P[i][j] = value;
}

// Direct i in the cells of i (k t + i, k = 0..t), for models 1, 2, 3, 5, 6, 7.
void AddDirectInCellsOf(int t, CrossoverModel& m) {
  for (int i = 0; i < t; ++i)
    for (int k = 0; k <= t; ++k) AddEntry(m, i, k * t + i, 1.0);
}

// Carry-over parameter `parameter` of treatment k in the cells after k,
// optionally leaving out the self-following cell (k + 1) t + k.
void AddCarryoverAfter(int t, int k, int parameter, bool skipSelf, CrossoverModel& m) {
  for (int c = 0; c < t; ++c) {
    // The self-following cell is left out where another parameter, or none, accounts for it.
    if (skipSelf && c == k) continue;
    AddEntry(m, parameter, (k + 1) * t + c, 1.0);
  }
}

}  // namespace

CrossoverModelShape ShapeOfModel(int model, int t, int placebos) {
  CrossoverModelShape shape;
  const ModelRow row = RowOf(model, t, model == kPlacebo ? placebos : 0);
  shape.groups = row.groups;
  int64_t q = 0;
  for (int g = 0; g < 3; ++g) {
    shape.sizes[g] = FitInt(row.size[g]);
    q += row.size[g];
  }
  // q is summed in 64 bits before it is narrowed, so an overflow shows up as -1. The cell count
  // can overflow first: under model 8, t = 1289 still fits an int and t = 1290 does not.
  shape.parameters = FitInt(q);
  const int64_t tt = t;
  shape.cells = FitInt(IsSecondOrder(model) ? ((tt + 1) * tt + 1) * tt : (tt + 1) * tt);
  shape.requiredRank = FitInt(row.rank);
  return shape;
}

// The shape must be free of -1 entries, which would lower the sum. Example: model 1 with t = 3, 3
// periods and 6 subjects has n = 18, m = 9, q = 6 and 12 cells; uncorrelated, that is 324 + 81 +
// 324 + 324 + 180 = 1233 doubles, and with two 4-byte entries per unit 10008 bytes.
double CrossoverWorkBytes(const CrossoverModelShape& shape, int periods, int subjects, bool correlated) {
  const double n = double(periods) * subjects, m = double(periods) + subjects;
  const double q = shape.parameters, cells = shape.cells;
  const double doubles = n * n * (correlated ? 3.0 : 1.0) + m * m + 2.0 * n * m + n * (cells + q) + 5.0 * q * q;
  return 8.0 * doubles + 4.0 * 2.0 * n;
}

// Only the group count and the weights react to the factorial flags; parameters stays the full q
// of the shape. The weights need not sum to 1: the factorial forms of models 2 and 5 sum to 0.9.
CrossoverModelSettings SettingsOfModel(int model, int t, int placebos, bool factorial,
                                       int placeboCarryover) {
  CrossoverModelSettings s;
  const CrossoverModelShape shape = ShapeOfModel(model, t, placebos);
  s.groups = shape.groups;
  s.parameters = shape.parameters;
  auto weights = [&s](double a, double b, double c) {
    s.weights[0] = a;
    s.weights[1] = b;
    s.weights[2] = c;
  };
  switch (model) {
    case kNoCarryover:
    case kProportionality:
      weights(1.0, 0.0, 0.0);
      break;
    case kAdditive:
    case kNoSelfCarryover:
    case kTreatmentDecay:
      weights(0.9, 0.1, 0.0);
      break;
    case kInteraction:
      if (factorial) {
        s.groups = 2;
        weights(0.8, 0.1, 0.0);
      } else {
        weights(0.8, 0.1, 0.1);
      }
      break;
    case kPlacebo:
      if (factorial && placeboCarryover == 0) {
        s.groups = 1;
        weights(0.9, 0.0, 0.0);
      } else {
        weights(0.9, 0.1, 0.0);
      }
      break;
    case kSelfAdjacency:
    case kSecondOrder:
      weights(0.8, 0.1, 0.1);
      break;
    default:
      break;
  }
  return s;
}

void BuildCellDesign(bool secondOrder, int t, int p, int n, int** D, int** E) {
  for (int j = 0; j < p; ++j)
    for (int s = 0; s < n; ++s) E[j][s] = CellOfUnit(secondOrder, t, D, j, s);
}

// The cells after i are written in the second loop alone, so cell (i + 1) t + i gets one entry
// with both effects instead of two. For t = 3, i = 1: cells 1, 4 and 10 get 1, cells 6 and 8 get
// lambda, cell 7 gets 1 + lambda. A zero proportion still stores its entries, with coefficient 0.
void BuildProportionalModel(int t, double proportion, CrossoverModel& m) {
  for (int i = 0; i < t; ++i) {
    for (int k = 0; k <= t; ++k)
      if (k != i + 1) AddEntry(m, i, k * t + i, 1.0);
    for (int c = 0; c < t; ++c) AddEntry(m, i, (i + 1) * t + c, c == i ? 1.0 + proportion : proportion);
  }
  AddUniformBlock(m.P0, 0, t, 1.0 / t);
}

void BuildAdditiveModel(int t, CrossoverModel& m) {
  AddDirectInCellsOf(t, m);
  for (int k = 0; k < t; ++k) AddCarryoverAfter(t, k, t + k, false, m);
  AddUniformBlock(m.P0, 0, t, 1.0 / t);
  AddUniformBlock(m.P0, t, t, 1.0 / t);
}

// P0 = W W' for t + 2 orthonormal q-vectors, the directions no design can
// estimate: the three group totals (confounded with the mean and the
// periods) and the carry-over contrasts that the interactions reproduce.
//   b0 = 1/sqrt(t) on direct, b1 = 1/sqrt(t) on carry-over, b2 = 1/t on the
//   t^2 interactions; for k = 1..t-1, b(k+2) = -P_k(x_j) on carry-over j and
//   +P_k(x_j) on every interaction with previous treatment j, normalised,
// with the discrete orthogonal polynomials on x_i = (i + 1) - (t + 1)/2:
//   P_0 = 1, P_1 = x, P_(k+1) = x P_k - k^2 (t^2 - k^2) / (4 (2k-1)(2k+1)) P_(k-1).
void BuildInteractionModel(int t, int q, CrossoverModel& m, WorkPoll* poll) {
  AddDirectInCellsOf(t, m);
  for (int k = 0; k < t; ++k) AddCarryoverAfter(t, k, t + k, false, m);
  // Index i = previous * t + own lands in cell (previous + 1) t + own = t + i. For t = 3, i = 5 is
  // treatment 2 after 1, cell 8. The first t cells have no previous treatment and so no
  // interaction.
  for (int i = 0; i < t * t; ++i) AddEntry(m, 2 * t + i, t + i, 1.0);

  std::vector<std::vector<double>> poly(static_cast<size_t>(t), std::vector<double>(static_cast<size_t>(t)));
  for (int j = 0; j < t; ++j) {
    const double x = (j + 1) - (t + 1) / 2.0;
    poly[0][j] = 1.0;
    if (t > 1) poly[1][j] = x;
    for (int k = 1; k + 1 < t; ++k) {
      const double kk = double(k) * k;
      // For t = 3, x is -1, 0, 1 and k = 1 gives c = 8/12 = 2/3, so P_2 is 1/3, -2/3, 1/3. Each
      // polynomial from P_1 on sums to 0 over j, which keeps its vector orthogonal to the group
      // totals.
      const double c = kk * (double(t) * t - kk) / (4.0 * (2 * k - 1) * (2 * k + 1));
      poly[k + 1][j] = x * poly[k][j] - c * poly[k - 1][j];
    }
  }

  std::vector<double> b(static_cast<size_t>(q));
  // P0 += b b', row by row; false once the poll stopped the work.
  auto addOuter = [&m, &b, q, poll]() {
    for (int i = 0; i < q; ++i) {
      if (b[i] == 0.0) continue;
      for (int j = 0; j < q; ++j) m.P0[i][j] += b[i] * b[j];
      // A stop leaves P0 partly summed; BuildCrossoverModel reports it by asking the poll after
      // the builder returns.
      if (!ChargeWork(poll, q)) return false;
    }
    return true;
  };
  const double rt = 1.0 / std::sqrt(double(t));
  for (int g = 0; g < 3; ++g) {
    std::fill(b.begin(), b.end(), 0.0);
    const int first = g * t, size = g < 2 ? t : t * t;
    for (int i = first; i < first + size; ++i) b[i] = g < 2 ? rt : 1.0 / t;
    if (!addOuter()) return;
  }
  for (int k = 1; k < t; ++k) {
    std::fill(b.begin(), b.end(), 0.0);
    double norm = 0.0;
    for (int j = 0; j < t; ++j) {
      const double v = poly[k][j];
      // In each cell after j the carry-over contributes -v and the interaction +v, so the
      // expectation does not change: that is why no design can estimate this direction.
      b[t + j] = -v;
      for (int c = 0; c < t; ++c) b[2 * t + j * t + c] = v;
      // v occurs once on carry-over j and t times on its interactions, hence the factor 1 + t.
      norm += v * v * (1 + t);
    }
    norm = std::sqrt(norm);
    for (double& v : b) v /= norm;
    if (!addOuter()) return;
  }
}

void BuildSelfAdjacencyModel(int t, CrossoverModel& m) {
  AddDirectInCellsOf(t, m);
  for (int k = 0; k < t; ++k) {
    AddCarryoverAfter(t, k, t + k, true, m);
    AddEntry(m, 2 * t + k, (k + 1) * t + k, 1.0);
  }
  AddUniformBlock(m.P0, 0, t, 1.0 / t);
  // One block spans both groups because only their joint total is confounded: every cell with a
  // previous treatment holds exactly one parameter of the two groups.
  AddUniformBlock(m.P0, t, 2 * t, 1.0 / (2 * t));
}

void BuildPlaceboModel(int t, int placebos, CrossoverModel& m) {
  AddDirectInCellsOf(t, m);
  // Carry-over parameters are numbered without the placebos: with t = 4 and one placebo, treatment
  // 2 has parameter 5.
  for (int k = placebos; k < t; ++k) AddCarryoverAfter(t, k, t + (k - placebos), false, m);
  AddUniformBlock(m.P0, 0, t, 1.0 / t);
}

void BuildNoSelfCarryoverModel(int t, CrossoverModel& m) {
  AddDirectInCellsOf(t, m);
  for (int k = 0; k < t; ++k) AddCarryoverAfter(t, k, t + k, true, m);
  AddUniformBlock(m.P0, 0, t, 1.0 / t);
  AddUniformBlock(m.P1, 0, t, 1.0 / t);
  // When no treatment follows itself, every unit after period 0 carries exactly one carry-over
  // effect, so that total is confounded with the periods as well and P1 needs this second block.
  AddUniformBlock(m.P1, t, t, 1.0 / t);
}

void BuildTreatmentDecayModel(int t, CrossoverModel& m) {
  AddDirectInCellsOf(t, m);
  // Without self-following in the design, no unit falls in these cells and the carry-over columns
  // of X T are zero.
  for (int k = 0; k < t; ++k) AddEntry(m, t + k, (k + 1) * t + k, -1.0);
  AddUniformBlock(m.P0, 0, t, 1.0 / t);
  AddUniformBlock(m.P1, 0, t, 1.0 / t);
  AddUniformBlock(m.P1, t, t, 1.0 / t);
}

// Here prev = 0 means there is no treatment before the previous one, as in period 1. For t = 3,
// treatment 1 preceded by 2 has code 11, so cells 33 to 35 receive first-order parameter 4 and
// second-order parameter 8.
void BuildSecondOrderModel(int t, CrossoverModel& m) {
  const int codes = (t + 1) * t + 1;
  for (int i = 0; i < t; ++i)
    for (int code = 0; code < codes; ++code) AddEntry(m, i, code * t + i, 1.0);
  for (int k = 0; k < t; ++k) {
    for (int prev = 0; prev <= t; ++prev)
      for (int c = 0; c < t; ++c) AddEntry(m, t + k, (prev * t + k + 1) * t + c, 1.0);
    for (int k2 = 0; k2 < t; ++k2)
      for (int c = 0; c < t; ++c) AddEntry(m, 2 * t + k, ((k + 1) * t + k2 + 1) * t + c, 1.0);
  }
  for (int g = 0; g < 3; ++g) AddUniformBlock(m.P0, g * t, t, 1.0 / t);
}

// On false, out may be partly filled and must not be used. An unknown model fails through its zero
// group count before anything is allocated.
bool BuildCrossoverModel(int model, int t, double proportion, int placebos, CrossoverModel& out,
                         WorkPoll* poll) {
  out.carryoverModel = model;
  out.shape = ShapeOfModel(model, t, placebos);
  const int q = out.shape.parameters;
  if (out.shape.groups == 0 || q < 0 || out.shape.cells < 0) return false;
  const bool switched = model == kNoSelfCarryover || model == kTreatmentDecay;
  if (!Allocate(out.P0, q, q) || !Allocate(out.P1, switched ? q : 0, switched ? q : 0)) return false;
  try {
    // The builders append, so the lists are emptied first; otherwise a reused model would keep its
    // old entries.
    out.cells.assign(static_cast<size_t>(q), {});
    out.coef.assign(static_cast<size_t>(q), {});
    switch (model) {
      case kNoCarryover: BuildProportionalModel(t, 0.0, out); break;
      case kProportionality: BuildProportionalModel(t, proportion, out); break;
      case kAdditive: BuildAdditiveModel(t, out); break;
      case kInteraction: BuildInteractionModel(t, q, out, poll); break;
      case kSelfAdjacency: BuildSelfAdjacencyModel(t, out); break;
      case kPlacebo: BuildPlaceboModel(t, placebos, out); break;
      case kNoSelfCarryover: BuildNoSelfCarryoverModel(t, out); break;
      case kTreatmentDecay: BuildTreatmentDecayModel(t, out); break;
      case kSecondOrder: BuildSecondOrderModel(t, out); break;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Applies to every model: a poll that had already stopped makes the build fail even if the
  // builder never charged it.
  return !(poll && poll->Stopped());
}

// A counting sort: count the entries per cell, turn the counts into offsets, then place them. For
// model 1 with t = 2 the offsets are 0, 1, 2, 4, 6, 8, 10. Cell c owns the slots start[c] to
// start[c + 1] - 1.
bool IndexCellParameters(const CrossoverModel& model, CellParameters& out) {
  const int cells = model.shape.cells;
  try {
    out.start.assign(static_cast<size_t>(cells) + 1, 0);
    for (const std::vector<int>& list : model.cells)
      for (int c : list) out.start[static_cast<size_t>(c) + 1] += 1;
    for (int c = 0; c < cells; ++c) out.start[c + 1] += out.start[c];
    out.param.assign(static_cast<size_t>(out.start[cells]), 0);
    out.coef.assign(static_cast<size_t>(out.start[cells]), 0.0);
    // The write positions advance in a copy, since start must keep the offsets. Parameters are
    // visited in ascending order, so each cell's list is ascending too.
    std::vector<int> next(out.start.begin(), out.start.end() - 1);
    for (int i = 0; i < model.shape.parameters; ++i) {
      for (int k = 0; k < model.count(i); ++k) {
        const int slot = next[model.cells[i][k]]++;
        out.param[slot] = i;
        out.coef[slot] = model.coef[i][k];
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace orv
