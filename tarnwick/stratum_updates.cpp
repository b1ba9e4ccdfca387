/*
 * Values single-cell changes to a design by updating a stored information matrix rather than
 * rebuilding it from all rows. ExpandedRow feeds ChangedInformation, whose result Criterion
 * factorises; a trial ends there, while SetCell copies the same scratch vectors into the stored
 * state. Even const calls write to that scratch and briefly to the shared design, so calls must
 * not overlap, and a cell changed by other means leaves a_, sums_ and m_ stale until Recompute.
 */
#include "stratum_updates.h"

#include <limits>

namespace qel {

StratumUpdates::StratumUpdates(const Matrix& design, const Terms& terms, int firstFactor, int unitSize,
                               const std::string& criterion, const Matrix& weights)
    : design_(design),
      terms_(terms),
      firstFactor_(firstFactor),
      unitSize_(unitSize),
      determinant_(criterion == "d"),
      q_(design.Columns() - firstFactor + static_cast<int>(terms.size())) {
  if (!determinant_)
    for (int c = 0; c < weights.Rows(); ++c) weights_.push_back(weights(c, c));
  row_.resize(q_);
  Recompute();
}

// Writes value into the design while the row is read, because TermValue takes its factors from
// there, then puts the old value back.
void StratumUpdates::ExpandedRow(int row, int column, double value) const {
  const double saved = design_(row, column);
  design_(row, column) = value;
  const int own = design_.Columns() - firstFactor_;
  for (int c = 0; c < own; ++c) row_[c] = design_(row, firstFactor_ + c);
  for (std::size_t t = 0; t < terms_.size(); ++t) row_[own + t] = TermValue(design_, row, terms_[t]);
  design_(row, column) = saved;
}

void StratumUpdates::Recompute() {
  const int n = design_.Rows(), r = unitSize_, q = q_;
  a_.assign(static_cast<std::size_t>(n) * q, 0.0);
  // n must be a multiple of r: 24 rows in units of 2 give 12 sums per column, and a leftover row
  // would index past them.
  sums_.assign(static_cast<std::size_t>(n / r) * q, 0.0);
  for (int i = 0; i < n; ++i) {
    ExpandedRow(i, firstFactor_, design_(i, firstFactor_));
    for (int c = 0; c < q; ++c) {
      a_[static_cast<std::size_t>(i) * q + c] = row_[c];
      sums_[static_cast<std::size_t>(i / r) * q + c] += row_[c];
    }
  }
  m_.assign(static_cast<std::size_t>(q) * q, 0.0);
  std::vector<double> centred(q);
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < q; ++c)
      centred[c] = a_[static_cast<std::size_t>(i) * q + c] - sums_[static_cast<std::size_t>(i / r) * q + c] / r;
    for (int c = 0; c < q; ++c)
      for (int e = 0; e < q; ++e) m_[c * q + e] += centred[c] * centred[e];
  }
  changesSinceRecompute_ = 0;
}

void StratumUpdates::ChangedInformation(int row, int column, double value) const {
  const int q = q_, r = unitSize_;
  ExpandedRow(row, column, value);
  difference_.resize(q);
  centred_.resize(q);
  for (int c = 0; c < q; ++c) {
    const double old = a_[static_cast<std::size_t>(row) * q + c];
    difference_[c] = row_[c] - old;
    centred_[c] = old - sums_[static_cast<std::size_t>(row / r) * q + c] / r;
  }
  // Changing a row by d also moves its unit's mean by d/r. With r = 2 and one column holding 1 and
  // -1, M is 2; moving 1 to 0 gives d = -1, c = 1 and 2 - 2 + 0.5 = 0.5.
  const double diagonal = 1.0 - 1.0 / r;
  work_ = m_;
  for (int c = 0; c < q; ++c)
    for (int e = 0; e < q; ++e)
      work_[c * q + e] += difference_[c] * centred_[e] + centred_[c] * difference_[e] +
                          diagonal * difference_[c] * difference_[e];
}

Estimate StratumUpdates::Criterion(const std::vector<double>& m) const {
  const SmallLu lu(m, q_);
  const double det = lu.Determinant();
  // The negated test also catches a NaN determinant, which det <= 0.0 would let through.
  if (!(det > 0.0)) return {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  if (determinant_) return {1.0 / det, lu.Tolerance()};
  double trace = 0.0;
  for (int c = 0; c < q_; ++c) trace += lu.InverseDiagonal(c) * weights_[c];
  return {trace, lu.Tolerance()};
}

Estimate StratumUpdates::Current() const { return Criterion(m_); }

Estimate StratumUpdates::WithCell(int row, int column, double value) const {
  ChangedInformation(row, column, value);
  return Criterion(work_);
}

void StratumUpdates::SetCell(int row, int column, double value) {
  ChangedInformation(row, column, value);
  const int q = q_;
  m_ = work_;
  for (int c = 0; c < q; ++c) {
    a_[static_cast<std::size_t>(row) * q + c] = row_[c];
    sums_[static_cast<std::size_t>(row / unitSize_) * q + c] += difference_[c];
  }
  design_(row, column) = value;
  // The new value must already be in the design here, since Recompute rereads every row from it.
  // Trials through WithCell do not count.
  if (++changesSinceRecompute_ >= kRefreshEvery) Recompute();
}

}  // namespace qel
