/*
 * Keeps the information matrix X'WX of a design up to date while single columns change over a run
 * of rows, and gives its determinant with a tolerance. A trial value is worked out in scratch
 * storage and leaves the kept matrices alone; accepting it repeats that calculation, then stores
 * the result and adjusts WX and the design. Determinants come from an LU factorisation whose
 * pivots also set the tolerance, which the comparison uses to tell real differences from rounding.
 */
#include "information_updates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace qel {

namespace {

// Relative tolerance per unit of pivot spread, and the spread beyond which
// a matrix is too near singular for fast values.
constexpr double kRelativeTolerance = 1e-9;
constexpr double kLargestSpread = 1e6;

}  // namespace

// Returns 0 when the order cannot be trusted, so 0 does not mean equal. With tolerance 1e-9, 100
// and 100.00000005 give 0, as they differ by 5e-8 and the margin is 1e-7. The negated test also
// catches the NaN from an infinite tolerance times zero.
int CompareEstimates(const Estimate& candidate, const Estimate& current) {
  const double a = candidate.value, b = current.value;
  if (!std::isfinite(a) || !std::isfinite(b)) return 0;
  const double tolerance = std::max(candidate.tolerance, current.tolerance);
  if (!(std::fabs(a - b) > tolerance * std::max(std::fabs(a), std::fabs(b)))) return 0;
  return a > b ? 1 : -1;
}

// Factors the row-major matrix in place with row pivoting: U on and above the diagonal, the
// multipliers of L below it. pivot_[i] is the original row now at i, and each swap flips the
// determinant's sign.
SmallLu::SmallLu(std::vector<double> a, int p) : lu_(std::move(a)), pivot_(p), p_(p) {
  double largest = 0.0, smallest = std::numeric_limits<double>::infinity();
  for (int i = 0; i < p; ++i) pivot_[i] = i;
  for (int j = 0; j < p; ++j) {
    int pivot = j;
    for (int i = j + 1; i < p; ++i)
      if (std::fabs(lu_[i * p + j]) > std::fabs(lu_[pivot * p + j])) pivot = i;
    if (pivot != j) {
      for (int c = 0; c < p; ++c) std::swap(lu_[pivot * p + c], lu_[j * p + c]);
      std::swap(pivot_[pivot], pivot_[j]);
      determinant_ = -determinant_;
    }
    const double u = lu_[j * p + j];
    determinant_ *= u;
    largest = std::max(largest, std::fabs(u));
    smallest = std::min(smallest, std::fabs(u));
    // The pivot is the largest left in its column, so zero means nothing to eliminate; the
    // determinant is already zero.
    if (u == 0.0) continue;
    for (int i = j + 1; i < p; ++i) {
      const double factor = lu_[i * p + j] /= u;
      if (factor == 0.0) continue;
      for (int c = j + 1; c < p; ++c) lu_[i * p + c] -= factor * lu_[j * p + c];
    }
  }
  const double spread = p == 0 ? 1.0 : largest / smallest;
  // Pivots 4 and 0.002 have spread 2000 and tolerance 2e-6. A zero pivot makes the spread infinite
  // or NaN, which both end in the infinite tolerance.
  tolerance_ = spread <= kLargestSpread ? kRelativeTolerance * std::max(1.0, spread)
                                        : std::numeric_limits<double>::infinity();
}

// Solves A x = e_c by the factors; x_c is the diagonal element.
double SmallLu::InverseDiagonal(int c) const {
  const int p = p_;
  std::vector<double> x(p);
  // The unit vector is permuted like the rows; columns were never swapped, so x keeps its order.
  for (int i = 0; i < p; ++i) x[i] = pivot_[i] == c ? 1.0 : 0.0;
  for (int i = 0; i < p; ++i)
    for (int k = 0; k < i; ++k) x[i] -= lu_[i * p + k] * x[k];
  for (int i = p - 1; i >= 0; --i) {
    for (int k = i + 1; k < p; ++k) x[i] -= lu_[i * p + k] * x[k];
    x[i] /= lu_[i * p + i];
  }
  return x[c];
}

Estimate DeterminantEstimate(const std::vector<double>& a, int p) {
  const SmallLu lu(a, p);
  return {lu.Determinant(), lu.Tolerance()};
}

InformationUpdates::InformationUpdates(const Matrix& design, const InverseCovarianceBlocks& w)
    : design_(design), w_(w), p_(design.Columns()) {
  work_.resize(static_cast<std::size_t>(p_) * p_);
  Recompute();
}

void InformationUpdates::Recompute() {
  const Matrix y = TimesInverseCovariance(w_, design_);
  const Matrix m = design_.Transpose().Times(y);
  y_.assign(y.Storage().data(), y.Storage().data() + y.Storage().num_elements());
  m_.assign(m.Storage().data(), m.Storage().data() + m.Storage().num_elements());
  changesSinceRecompute_ = 0;
}

Estimate InformationUpdates::Current() const { return DeterminantEstimate(m_, p_); }

// Leaves the changed matrix in work_ and the column's change d in delta_. Row and column each gain
// d'WX, and the diagonal also d'Wd. For a 1 by 1 case with W = 1, going from 1 to 3 gives 1 + 2 +
// 2 + 4 = 9. The rows must lie within one block, as entries of W are looked up from a single block
// start.
void InformationUpdates::ChangedInformation(int first, int end, int column, double value) const {
  const int k = w_.blockSize, blockFirst = first / k * k;
  delta_.assign(end - first, 0.0);
  for (int r = first; r < end; ++r) delta_[r - first] = value - design_(r, column);
  work_ = m_;
  double gamma = 0.0;
  for (int r = first; r < end; ++r) {
    const double dr = delta_[r - first];
    if (dr == 0.0) continue;
    for (int c = 0; c < p_; ++c) {
      const double u = dr * y_[static_cast<std::size_t>(r) * p_ + c];
      work_[column * p_ + c] += u;
      work_[c * p_ + column] += u;
    }
    for (int s = first; s < end; ++s) gamma += dr * w_.Entry(r - blockFirst, s - blockFirst) * delta_[s - first];
  }
  work_[column * p_ + column] += gamma;
}

Estimate InformationUpdates::WithColumn(int first, int end, int column, double value) const {
  ChangedInformation(first, end, column, value);
  return DeterminantEstimate(work_, p_);
}

void InformationUpdates::SetColumn(int first, int end, int column, double value) {
  ChangedInformation(first, end, column, value);
  m_ = work_;
  const int k = w_.blockSize, blockFirst = first / k * k;
  // W links all rows of a block, so WX changes in unchanged rows too.
  for (int b = blockFirst; b < blockFirst + k; ++b) {
    double change = 0.0;
    for (int r = first; r < end; ++r) change += w_.Entry(b - blockFirst, r - blockFirst) * delta_[r - first];
    y_[static_cast<std::size_t>(b) * p_ + column] += change;
  }
  for (int r = first; r < end; ++r) design_(r, column) = value;
  // The updates add up rounding errors, so the matrices are periodically rebuilt from the design,
  // which must already hold the new value.
  if (++changesSinceRecompute_ >= kRefreshEvery) Recompute();
}

}  // namespace qel
