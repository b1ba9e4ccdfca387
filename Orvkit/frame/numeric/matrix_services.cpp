#include "frame/numeric/matrix_services.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

namespace orv {

void CopySquareMatrix(int n, double** src, double** dst) {
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) dst[i][j] = src[i][j];
  }
}

void IndexedProduct(double** A, double** B, double** C, int n, int m, int p) {
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < p; ++j) {
      C[i][j] = 0.0;
      for (int l = 0; l < m; ++l) C[i][j] += A[i][l] * B[l][j];
    }
  }
}

namespace {

template <typename T>
void KroneckerInPlace(int n, int m, T** A, T** B) {
  const int nm = n * m;
  std::vector<T> work(static_cast<std::size_t>(nm) * nm);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      for (int p = 0; p < m; ++p) {
        for (int q = 0; q < m; ++q) {
          work[static_cast<std::size_t>(i * m + p) * nm + (j * m + q)] =
              A[i][j] * B[p][q];
        }
      }
    }
  }
  for (int i = 0; i < nm; ++i) {
    for (int j = 0; j < nm; ++j) A[i][j] = work[static_cast<std::size_t>(i) * nm + j];
  }
}

}  // namespace

void KroneckerProductInPlace(int n, int m, int** A, int** B) { KroneckerInPlace(n, m, A, B); }
void KroneckerProductInPlace(int n, int m, double** A, double** B) {
  KroneckerInPlace(n, m, A, B);
}

void SetIdentityMatrix(int n, int** M) {
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) M[i][j] = (i == j) ? 1 : 0;
  }
}

void SetOnesMatrix(int n, int** M) {
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) M[i][j] = 1;
  }
}

int GaussJordanInverse(int n, double** M, bool* outOfMemory) {
  if (outOfMemory) *outOfMemory = false;
  std::vector<int> pivotRow, pivotCol, mark;
  try {
    pivotRow.resize(n);
    pivotCol.resize(n);
    mark.assign(n, -1);
  } catch (const std::bad_alloc&) {
    if (outOfMemory) *outOfMemory = true;
    return 1;
  }

  for (int step = 0; step < n; ++step) {
    double largest = 0.0;
    int row = -1;
    int col = -1;
    for (int j = 0; j < n; ++j) {
      if (mark[j] != -1) continue;
      for (int k = 0; k < n; ++k) {
        if (mark[k] == -1) {
          if (std::fabs(M[j][k]) >= largest) {
            largest = std::fabs(M[j][k]);
            row = j;
            col = k;
          }
        } else if (mark[k] > 0) {
          return 1;
        }
      }
    }
    if (col < 0) return 1;  // no comparable entry left (NaN)
    mark[col] += 1;
    if (row != col) std::swap_ranges(M[row], M[row] + n, M[col]);
    pivotRow[step] = row;
    pivotCol[step] = col;

    const double pivot = M[col][col];
    if (std::fabs(pivot) <= 1e-7) return 1;
    M[col][col] = 1.0;
    const double inverse = 1.0 / pivot;
    for (int l = 0; l < n; ++l) M[col][l] *= inverse;
    for (int r = 0; r < n; ++r) {
      if (r == col) continue;
      const double f = M[r][col];
      M[r][col] = 0.0;
      for (int l = 0; l < n; ++l) M[r][l] -= M[col][l] * f;
    }
  }

  for (int l = n - 1; l >= 0; --l) {
    if (pivotRow[l] == pivotCol[l]) continue;
    for (int r = 0; r < n; ++r) std::swap(M[r][pivotRow[l]], M[r][pivotCol[l]]);
  }
  return 0;
}

namespace {

// One sweep on the pivot d = A[p][p] (checked by the caller); row p of the
// result is divided by rowDivisor (d, or -d for the form that negates it).
void SweepOnPivot(int n, double** A, double* sign, int p, double rowDivisor) {
  const double d = A[p][p];
  for (int i = 0; i < n; ++i) {
    if (i == p) continue;
    const double f = (i < p ? A[i][p] : sign[p] * sign[i] * A[p][i]) / d;
    for (int j = i; j < n; ++j) {
      if (j == p) continue;
      const double g = (p < j) ? A[p][j] : sign[p] * sign[j] * A[j][p];
      A[i][j] -= g * f;
    }
  }
  for (int i = 0; i < p; ++i) A[i][p] = -A[i][p] / d;
  for (int j = p + 1; j < n; ++j) A[p][j] = A[p][j] / rowDivisor;
  A[p][p] = 1.0 / d;
  sign[p] = -sign[p];
}

}  // namespace

void SweepPivotChecked(int n, double** A, double* sign, int p, int* singular) {
  const double d = A[p][p];
  if (d < 1e-7) {
    *singular = 1;
    return;
  }
  SweepOnPivot(n, A, sign, p, -d);
}

void SweepPivot(int n, double** M, double* sign, int p, double* determinant) {
  const double q = M[p][p];
  if (q < 1e-7) {
    *determinant = 0.0;
    return;
  }
  *determinant *= q;
  SweepOnPivot(n, M, sign, p, q);
}

bool SweptTrace(int n, double** A, double* trace) {
  std::vector<double> sign(static_cast<size_t>(n > 0 ? n : 0), 1.0);
  int singular = 0;
  for (int pivot = 0; pivot < n; ++pivot) {
    SweepPivotChecked(n, A, sign.data(), pivot, &singular);
    if (singular) return false;
  }
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += A[i][i];
  *trace = sum;
  return true;
}

double EfficiencyFromTrace(int flag, int v, int k, double** M) {
  double trace = 0.0;
  for (int i = 0; i < v; ++i) trace += M[i][i];
  return k * (trace + (flag ? 1.0 / k : -1.0 / v));
}

}  // namespace orv
