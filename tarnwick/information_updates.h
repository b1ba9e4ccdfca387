// Fast values of det(D'V^-1D) for the JG exchange, by low-rank updates.
//
// Setting column j of the design to new values on some rows of one block
// changes D by v e_j' (v non-zero on those rows only), so with Y = V^-1 D
// and M = D'V^-1D (p x p)
//   M' = M + e_j u' + u e_j' + (v'V^-1 v) e_j e_j',   u = Y'v,
// which costs O(k p) for the rows of one block of k, and det(M') an LU of a
// p x p matrix. A kept change updates Y's column j on the block's rows in
// O(k^2). Every kRefreshEvery kept changes Y and M are recomputed from the
// design, in the order of the exact product, to hold rounding in check.
//
// The values agree with the exact ones to rounding; an Estimate carries the
// tolerance within which two values are too close to compare, and the
// caller then compares exact values instead (see IsClearlyLarger).
#pragma once

#include "matrix.h"
#include "plot_structure.h"

#include <vector>

namespace qel {

// A fast value and the relative difference below which comparing it with
// another is left to the exact values (+inf: never compare it).
struct Estimate {
  double value = 0.0;
  double tolerance = 0.0;
};

// Compares two estimates: 1 when candidate is clearly larger, -1 when it is
// clearly smaller, 0 when the two are too close (or not finite) to tell.
int CompareEstimates(const Estimate& candidate, const Estimate& current);

// LU with partial pivoting of a p x p row-major matrix, for fast values: its
// determinant, the diagonal of its inverse, and the tolerance of values
// computed from it, which grows with the ratio of the largest to the
// smallest pivot (+inf when the matrix is too near singular).
class SmallLu {
 public:
  SmallLu(std::vector<double> a, int p);
  double Determinant() const { return determinant_; }
  double Tolerance() const { return tolerance_; }
  double InverseDiagonal(int c) const;  // element (c, c) of the inverse

 private:
  std::vector<double> lu_;
  std::vector<int> pivot_;
  int p_;
  double determinant_ = 1.0;
  double tolerance_ = 0.0;
};

// det(A) with its tolerance.
Estimate DeterminantEstimate(const std::vector<double>& a, int p);

class InformationUpdates {
 public:
  // Keeps a handle to design, which SetColumn changes.
  InformationUpdates(const Matrix& design, const InverseCovarianceBlocks& w);

  Estimate Current() const;
  // The design with rows [first, end) of column set to value.
  Estimate WithColumn(int first, int end, int column, double value) const;
  void SetColumn(int first, int end, int column, double value);

  static constexpr int kRefreshEvery = 64;

 private:
  // M' of the change, in work_.
  void ChangedInformation(int first, int end, int column, double value) const;
  void Recompute();

  Matrix design_;
  const InverseCovarianceBlocks& w_;
  int p_ = 0;
  std::vector<double> y_;            // V^-1 D, n x p row-major
  std::vector<double> m_;            // D'V^-1D, p x p
  mutable std::vector<double> work_;
  mutable std::vector<double> delta_;
  int changesSinceRecompute_ = 0;
};

}  // namespace qel
