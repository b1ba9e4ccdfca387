#include "plot_structure.h"

#include "model.h"

#include <cmath>

namespace qel {

namespace {

bool ColumnIsFinite(const Matrix& x, int column) {
  for (int k = 0; k < x.Rows(); ++k)
    if (!std::isfinite(x(k, column))) return false;
  return true;
}

}  // namespace

double InverseCovarianceBlocks::Entry(int i, int j) const {
  if (block.HasStorage()) return block(i, j);
  return i == j ? closedDiagonal : closedOffDiagonal;
}

// One block of V is s2b J + s2e I, element by element as the dense V is
// built; its LU inverse is the dense inverse's block, since the zeros
// outside the blocks add nothing to the dense LU's sums.
InverseCovarianceBlocks BlockInverseCovariance(int n, int b, double s2e, double s2b) {
  InverseCovarianceBlocks w;
  w.runs = n;
  w.blockSize = b > 0 ? n / b : 1;
  const int k = w.blockSize;
  const double together = b > 0 ? 1.0 : 0.0;
  if (k <= kLuBlockLimit) {
    Matrix v = MakeMatrix(k, k, 0.0);
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j) v(i, j) = together * s2b + (i == j ? 1.0 : 0.0) * s2e;
    w.block = v.Inverse();
  } else {
    const double c = s2b / (s2e + k * s2b);
    w.closedDiagonal = (1.0 - c) / s2e;
    w.closedOffDiagonal = -c / s2e;
  }
  return w;
}

// Element (j, i) of V^-1 X sums W(j, k) X(k, i) over k ascending. Only the
// block of j holds non-zero W(j, k); a column of X holding an inf or a NaN
// is summed over every k, as the dense product does (0 x inf is NaN). In the
// closed form a block's rows are (1/s2e)(x - c sum(x)), O(k) per block.
Matrix TimesInverseCovariance(const InverseCovarianceBlocks& w, const Matrix& x) {
  const int n = x.Rows(), p = x.Columns(), k = w.blockSize;
  Matrix y = MakeMatrix(n, p, 0.0);
  if (!w.block.HasStorage()) {
    for (int i = 0; i < p; ++i)
      for (int first = 0; first < n; first += k) {
        double sum = 0.0;
        for (int r = first; r < first + k; ++r) sum += x(r, i);
        for (int r = first; r < first + k; ++r)
          y(r, i) = (w.closedDiagonal - w.closedOffDiagonal) * x(r, i) + w.closedOffDiagonal * sum;
      }
    return y;
  }
  for (int i = 0; i < p; ++i) {
    const bool finite = ColumnIsFinite(x, i);
    for (int j = 0; j < n; ++j) {
      const int first = j / k * k;
      double s = 0.0;
      if (finite) {
        for (int r = first; r < first + k; ++r) {
          const double wjr = w.Entry(j - first, r - first);
          if (wjr != 0.0) s += wjr * x(r, i);
        }
      } else {
        for (int r = 0; r < n; ++r) s += (r / k == j / k ? w.Entry(j - first, r - first) : 0.0) * x(r, i);
      }
      y(j, i) = s;
    }
  }
  return y;
}

Matrix InformationOfBlocks(const InverseCovarianceBlocks& w, const Matrix& x) {
  return x.Transpose().Times(TimesInverseCovariance(w, x));
}

// (A'P)(a, i) sums A(k, a) P(k, i) over k ascending, terms with A(k, a) = 0
// left out. P(k, i) is 1 - 1/r for k = i, -1/r for the other rows of i's
// unit and 0 elsewhere; a column of A holding an inf or a NaN also meets
// those zeros (0 x inf is NaN).
Matrix ProjectedInverseWithinUnits(const Matrix& x, int unitSize) {
  const int n = x.Rows(), q = x.Columns(), r = unitSize;
  const double share = 1.0 / r;
  const double diagonal = 1.0 - share, offDiagonal = 0.0 - share;
  const auto p = [&](int k, int i) { return k / r != i / r ? 0.0 : k == i ? diagonal : offDiagonal; };
  Matrix ap = MakeMatrix(q, n, 0.0);
  for (int a = 0; a < q; ++a) {
    const bool finite = ColumnIsFinite(x, a);
    for (int i = 0; i < n; ++i) {
      const int first = finite ? i / r * r : 0, end = finite ? first + r : n;
      double s = 0.0;
      for (int k = first; k < end; ++k) {
        const double xka = x(k, a);
        if (xka != 0.0) s += xka * p(k, i);
      }
      ap(a, i) = s;
    }
  }
  return InverseUnlessNotPositive(ap.Times(x));
}

Matrix ProjectedInverseOfColumnsWithinUnits(const Matrix& x, int unitSize, std::vector<int>& columns) {
  return ProjectedInverseWithinUnits(ColumnsOf(x, columns), unitSize);
}

}  // namespace qel
