// TG: a multi-stratum design built one stratum at a time, top down. Each
// stratum's unit design is improved by random single-cell changes that lower
// the D ("d") or A ("a") criterion of its centred inverse information; from
// the third stratum on, its values are also swapped between units of the
// higher strata.
#include "tarnix.h"

#include "exception.h"
#include "stratum_updates.h"

#include <cmath>
#include <limits>
#include <optional>
#include <numeric>
#include <utility>

namespace qel {

namespace {

// The relative gain a unit swap must make.
constexpr double kSwapGain = 1e-9;

int FirstFactor(const std::vector<int>& strata, int s) {
  return std::accumulate(strata.begin(), strata.begin() + s, 0);
}

std::vector<int> ColumnsFrom(int first, int end) {
  std::vector<int> columns;
  for (int c = first; c < end; ++c) columns.push_back(c);
  return columns;
}

}  // namespace

Matrix tarnix::StratumWeights(int s) const {
  const int f = FirstFactor(strata, s), end = f + strata[s];
  std::vector<double> diagonal(strata[s], 1.0);
  for (const auto& term : modelTerms)
    if (f <= term[1] && term[1] < end && term[0] < end) diagonal.push_back(term[0] == term[1] ? 0.25 : 1.0);
  const int n = static_cast<int>(diagonal.size());
  Matrix w = MakeMatrix(n, n, 0.0);
  for (int i = 0; i < n; ++i) w(i, i) = diagonal[i];
  return w;
}

Terms tarnix::StratumTerms(int s) const {
  const int f = FirstFactor(strata, s), end = f + strata[s];
  Terms terms;
  for (const auto& term : modelTerms) {
    bool below = true, reaches = s == 0;
    for (int index : term) {
      below = below && index < end;
      reaches = reaches || index >= f;
    }
    if (below && reaches) terms.push_back(term);
  }
  return terms;
}

Matrix tarnix::StratumIncidence(int s, int t) const {
  const int ratio = plotsize[t] / plotsize[s];
  Matrix z = MakeMatrix(unitsPerStratum[s], unitsPerStratum[t], 0.0);
  for (int r = 0; r < unitsPerStratum[s]; ++r) z(r, r / ratio) = 1.0;
  return z;
}

double tarnix::CriterionValue(const Matrix& x, int unitSize, std::vector<int> columns, const Matrix& weights,
                              const std::string& name) const {
  if (name != "d" && name != "a") return 0.0;
  Matrix inverse = CentredInverseOfColumns(x, unitSize, columns);
  if (name == "d") return inverse.Determinant();
  return inverse.Times(weights).Trace();
}

// The criterion of a unit design over the columns from firstFactor on of its
// expanded model matrix; a value that is not finite (the information matrix
// is singular) is the worst value.
double tarnix::StratumValue(const Matrix& design, int unitSize, const Terms& terms, const Matrix& weights,
                            int firstFactor, const std::string& name) const {
  const Matrix x = ExpandModelMatrix(design, terms);
  return WorstIfNotFinite(CriterionValue(x, unitSize, ColumnsFrom(firstFactor, x.Columns()), weights, name));
}

tarnix::Cell tarnix::RandomCell(const Matrix& design, int firstColumn) {
  Cell c;
  c.row = UniformInt(generator, 0, design.Rows() - 1);
  c.column = firstColumn + UniformInt(generator, 0, design.Columns() - firstColumn - 1);
  c.value = RandomLevel(levels[c.column], min, max);
  return c;
}

void tarnix::RandomCoordinate(const Matrix& design, int firstColumn) {
  const Cell c = RandomCell(design, firstColumn);
  design(c.row, c.column) = c.value;
}

tarnix::Exchanged tarnix::ExchangeFirstStratum(const Matrix& design, const Terms& terms,
                                               const Matrix& weights) {
  return ExchangeFrom(design, design.Rows(), terms, weights, 0);
}

tarnix::Exchanged tarnix::ExchangeStratum(const Matrix& design, int unitSize, const Terms& terms,
                                          const Matrix& weights, int firstFactor) {
  return ExchangeFrom(design, unitSize, terms, weights, firstFactor);
}

// Random single-cell changes in the columns from firstFactor on, each kept
// only when it lowers the criterion; any estimable candidate replaces a start
// whose information matrix is singular. The candidates are screened by
// low-rank updates; when those cannot tell a candidate from the current
// design, the exact values decide, so the steps are the exact values' steps.
// A candidate that gives the current design again has its value, which it
// must undercut, and is not evaluated.
tarnix::Exchanged tarnix::ExchangeFrom(const Matrix& design, int unitSize, const Terms& terms,
                                       const Matrix& weights, int firstFactor) {
  const auto value = [&](const Matrix& d) {
    return StratumValue(d, unitSize, terms, weights, firstFactor, criterion);
  };
  Matrix best = CopyDesign(design);
  std::optional<double> cur = value(best);
  const bool scored = criterion == "d" || criterion == "a";
  const int columns = best.Columns() - firstFactor + static_cast<int>(terms.size());
  std::optional<StratumUpdates> updates;
  if (scored && !denseReference && (criterion == "d" || weights.Rows() == columns))
    updates.emplace(best, terms, firstFactor, unitSize, criterion, weights);
  const Estimate unknown{std::numeric_limits<double>::quiet_NaN(), 0.0};
  Estimate curEstimate = updates ? updates->Current() : unknown;
  for (int e = 0; e < exchanges; ++e) {
    const Cell c = RandomCell(best, firstFactor);
    if (!scored || c.value == best(c.row, c.column)) continue;
    const Estimate estimate = updates ? updates->WithCell(c.row, c.column, c.value) : unknown;
    std::optional<double> exact;
    bool lower = false;
    if (const int clear = CompareEstimates(estimate, curEstimate); clear != 0) {
      lower = clear < 0;
    } else {
      if (!cur) cur = value(best);
      const double saved = best(c.row, c.column);
      best(c.row, c.column) = c.value;
      exact = value(best);
      best(c.row, c.column) = saved;
      lower = *exact < *cur;
    }
    if (!lower) continue;
    if (updates)
      updates->SetCell(c.row, c.column, c.value);
    else
      best(c.row, c.column) = c.value;
    cur = exact;
    curEstimate = estimate;
  }
  if (!cur) cur = value(best);
  return {best, *cur};
}

// Swap rounds over each higher stratum t = s-2 .. 0: two units of t with the
// same value of factor 0 exchange the values of stratum s's own factors, and
// the exchange stays when it lowers the determinant criterion. Exchanging
// whole blocks leaves the criterion unchanged unless a term links the
// stratum's factors to a higher stratum's, so a gain must exceed rounding.
void tarnix::SwapHigherStrata(int s, int firstFactor, const Terms& terms, Matrix& unitDesign) {
  const int ownEnd = firstFactor + strata[s];
  Matrix p = CopyDesign(unitDesign);
  for (int t = s - 2; t >= 0; --t) {
    const int ratio = plotsize[t] / plotsize[s];
    const auto value = [&](const Matrix& d) { return StratumValue(d, ratio, terms, Matrix(), firstFactor, "d"); };
    bool haveCurrent = false;
    double current = 0.0;
    for (int round = 0; round < swapRounds; ++round) {
      const int a = UniformInt(generator, 0, unitsPerStratum[t] - 1);
      const int b = UniformInt(generator, 0, unitsPerStratum[t] - 1);
      if (a == b || p(ratio * a, 0) != p(ratio * b, 0)) continue;
      Matrix swapped = CopyDesign(p);
      for (int r = 0; r < ratio; ++r)
        for (int j = firstFactor; j < ownEnd; ++j) std::swap(swapped(a * ratio + r, j), swapped(b * ratio + r, j));
      if (!haveCurrent) {
        current = value(p);
        haveCurrent = true;
      }
      const double candidate = value(swapped);
      if (candidate < current - kSwapGain * std::fabs(current)) {
        p = swapped;
        current = candidate;
      }
    }
  }
  unitDesign = p;
}

void tarnix::SearchTG(int /*randomStarts: not used by this search*/) {
  const int strataCount = static_cast<int>(strata.size());
  const int lastUnits = unitsPerStratum[strataCount - 1];
  Matrix u = MakeMatrix(lastUnits, static_cast<int>(levels.size()), 0.0);
  int f = 0;
  for (int s = 0; s < strataCount; ++s) {
    const int units = unitsPerStratum[s], size = plotsize[s];
    const Matrix w = StratumWeights(s);
    const Terms terms = StratumTerms(s);
    Matrix d = MakeMatrix(units, f + strata[s], 0.0);
    Exchanged result;
    if (s == 0) {
      for (int j = 0; j < strata[0]; ++j) {
        const int l = levels[j];
        for (int k = 0; k < units; ++k)
          d(k, j) = std::fmod(std::floor(k / std::pow(2.0, j)), l) * (max - min) / (l - 1) + min;
      }
      result = ExchangeFirstStratum(d, terms, w);
    } else {
      for (int i = 0; i < units; ++i)
        for (int j = 0; j < f; ++j) d(i, j) = u(size * i, j);
      for (int jj = 0; jj < strata[s]; ++jj)
        for (int i = 0; i < units; ++i) d(i, f + jj) = RandomLevel(levels[f + jj], min, max);
      result = ExchangeStratum(d, plotsize[s - 1] / size, terms, w, f);
    }
    if (std::isinf(result.value))
      throw exception("No design with a non-singular information matrix was found for stratum " +
                      std::to_string(s + 1) + " (too few units for its factors and terms, or too few exchanges)");
    d = result.design;
    if (s >= 2) SwapHigherStrata(s, f, terms, d);
    for (int i = 0; i < units; ++i)
      for (int r = 0; r < size; ++r)
        for (int j = f; j < f + strata[s]; ++j) u(size * i + r, j) = d(i, j);
    f += strata[s];
  }
  bestDesign = u;
}

}  // namespace qel
