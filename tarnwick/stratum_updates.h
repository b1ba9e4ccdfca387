// Fast values of the TG criteria of a unit design, by low-rank updates.
//
// A holds the stratum's columns of the expanded model matrix (its own
// factors, then the stratum's terms), P centres within consecutive units of
// r rows and M = A'PA (q x q). Changing one cell changes one row a of A by
// d (the factor and the terms it enters), so with c = Pa, the row less its
// unit's mean,
//   M' = M + d c' + c d' + (1 - 1/r) d d',
// an O(q^2) update kept with the units' column sums. The criterion is then
// det(M'^-1) ("d") or the weighted trace of M'^-1 ("a") from an LU of M'.
// Every kRefreshEvery kept changes A, the sums and M are recomputed from the
// design to hold rounding in check.
//
// The values agree with the exact ones to rounding; a near tie, a singular
// M' or another criterion is left to the exact values (an Estimate with an
// infinite tolerance).
#pragma once

#include "information_updates.h"
#include "model.h"

#include <string>
#include <vector>

namespace qel {

class StratumUpdates {
 public:
  // Keeps a handle to design, which SetCell changes; the stratum's columns
  // are firstFactor onwards of its expanded model matrix; weights is the
  // diagonal weight matrix of criterion "a".
  StratumUpdates(const Matrix& design, const Terms& terms, int firstFactor, int unitSize,
                 const std::string& criterion, const Matrix& weights);

  Estimate Current() const;
  // The design with cell (row, column) at value.
  Estimate WithCell(int row, int column, double value) const;
  void SetCell(int row, int column, double value);

  static constexpr int kRefreshEvery = 64;

 private:
  // The row of A for a design row, with cell (row, column) at value; in row_.
  void ExpandedRow(int row, int column, double value) const;
  // M' of the change, in work_.
  void ChangedInformation(int row, int column, double value) const;
  Estimate Criterion(const std::vector<double>& m) const;
  void Recompute();

  Matrix design_;
  const Terms& terms_;
  int firstFactor_;
  int unitSize_;
  bool determinant_;
  std::vector<double> weights_;
  int q_ = 0;
  std::vector<double> a_;     // A, rows x q
  std::vector<double> sums_;  // column sums of A per unit
  std::vector<double> m_;     // A'PA
  mutable std::vector<double> row_, difference_, centred_, work_;
  int changesSinceRecompute_ = 0;
};

}  // namespace qel
