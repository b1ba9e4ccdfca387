/*
 * Builds the dense matrices of the linear model. InverseCovariance forms V from the block
 * incidence and inverts it whole. ProjectedInverse puts an n x n projector between the columns and
 * their transpose, then leaves the inversion to InverseUnlessNotPositive, so a determinant at or
 * below zero yields an infinite matrix instead of an error. The variant for listed columns first
 * narrows x through ColumnsOf, which reorders the caller's list.
 */
#include "model.h"

#include <algorithm>
#include <limits>

namespace qel {

Matrix CopyDesign(const Matrix& design) { return CopyMatrix(design); }

Matrix BlockIncidence(int n, int b) {
  Matrix z = MakeMatrix(n, b, 0.0);
  // With b = 0 the n x 0 matrix is returned as it is, and the divisions by b are not reached.
  if (b > 0) {
    const int k = n / b;
    for (int j = 0; j < b; ++j) {
      const long long first = static_cast<long long>(j) * n / b;
      for (long long r = first; r < static_cast<long long>(j + 1) * k; ++r) z(static_cast<int>(r), j) = 1.0;
    }
  }
  return z;
}

Matrix InverseCovariance(int n, int b, double s2e, double s2b) {
  Matrix z = BlockIncidence(n, b);
  Matrix v = IdentityMatrix(n, n).Scale(s2e).Plus(z.Times(z.Transpose()).Scale(s2b));
  return v.Inverse();
}

Matrix ExpandModelMatrix(const Matrix& design, const Terms& terms) {
  if (terms.empty()) return design;
  const int r = design.Rows(), c = design.Columns(), t = static_cast<int>(terms.size());
  Matrix x = MakeMatrix(r, c + t, 0.0);
  for (int i = 0; i < r; ++i) {
    for (int j = 0; j < c; ++j) x(i, j) = design(i, j);
    for (int k = 0; k < t; ++k) x(i, c + k) = TermValue(design, i, terms[k]);
  }
  return x;
}

double TermValue(const Matrix& design, int row, const std::vector<int>& term) {
  double value = 1.0;
  for (int f : term) value *= design(row, f);
  return value;
}

Matrix InverseUnlessNotPositive(const Matrix& m) {
  // A NaN determinant fails this comparison and goes on to Inverse().
  if (m.Determinant() <= 0.0) return IdentityMatrix(m.Rows(), m.Rows()).Scale(std::numeric_limits<double>::infinity());
  return m.Inverse();
}

Matrix ProjectedInverse(const Matrix& x, const Matrix& f) {
  Matrix a = CopyMatrix(x);
  const int n = a.Rows(), p = a.Columns();
  Matrix projection;
  if (!f.HasStorage()) {
    projection = IdentityMatrix(n, n).Minus(MakeMatrix(n, n, 1.0).Scale(1.0 / n));
  } else {
    Matrix ft = f.Transpose();
    Matrix g = ft.Times(f);
    if (g.Determinant() == 0.0) return MakeMatrix(p, p, 0.0);
    projection = IdentityMatrix(n, n).Minus(f.Times(g.Inverse().Times(ft)));
  }
  // P is symmetric and idempotent, so A'PA is the cross-product of the projected columns and,
  // rounding aside, has no negative determinant.
  return InverseUnlessNotPositive(a.Transpose().Times(projection).Times(a));
}

Matrix ColumnsOf(const Matrix& x, std::vector<int>& columns) {
  // The binary search below needs ascending order. {2, 0} becomes {0, 2}, so columns 0 and 2 of x
  // land in columns 0 and 1.
  std::sort(columns.begin(), columns.end());
  Matrix chosen = MakeMatrix(x.Rows(), static_cast<int>(columns.size()), 0.0);
  int next = 0;
  for (int c = 0; c < x.Columns(); ++c) {
    if (!std::binary_search(columns.begin(), columns.end(), c)) continue;
    for (int i = 0; i < x.Rows(); ++i) chosen(i, next) = x(i, c);
    ++next;
  }
  return chosen;
}

Matrix ProjectedInverseOfColumns(const Matrix& x, const Matrix& f, std::vector<int>& columns) {
  return ProjectedInverse(ColumnsOf(x, columns), f);
}

}  // namespace qel
