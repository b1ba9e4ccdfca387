#include "frame/numeric/matrix_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace orv {

void CopySquareMatrix(int n, double** src, double** dst) {
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) dst[i][j] = src[i][j];
  }
}

namespace {

// Two doubles handled as one (element by element, so each lane is rounded
// as the scalar operation would be).
typedef double Pair __attribute__((vector_size(16)));

inline Pair LoadPair(const double* x) {
  Pair p;
  std::memcpy(&p, x, sizeof p);
  return p;
}

inline void StorePair(double* x, Pair p) { std::memcpy(x, &p, sizeof p); }

// C[i][j] += A[i][l] B[l][j] for l in [l0, l1), i in [i0, i0 + 4) and j in
// [j, j + 4), kept in registers across l.
inline void ProductBlock(double** A, double** B, double** C, int i0, int j, int l0, int l1) {
  Pair c[4][2];
  for (int g = 0; g < 4; ++g) {
    c[g][0] = LoadPair(C[i0 + g] + j);
    c[g][1] = LoadPair(C[i0 + g] + j + 2);
  }
  for (int l = l0; l < l1; ++l) {
    const Pair b0 = LoadPair(B[l] + j), b1 = LoadPair(B[l] + j + 2);
    for (int g = 0; g < 4; ++g) {
      const double f = A[i0 + g][l];
      const Pair a = {f, f};
      c[g][0] += a * b0;
      c[g][1] += a * b1;
    }
  }
  for (int g = 0; g < 4; ++g) {
    StorePair(C[i0 + g] + j, c[g][0]);
    StorePair(C[i0 + g] + j + 2, c[g][1]);
  }
}

}  // namespace

bool IndexedProduct(double** A, double** B, double** C, int n, int m, int p, WorkPoll* poll) {
  // Tiles of B (kSpan rows of l by kWidth columns) stay in the cache while
  // every row of C takes their terms, four rows by four columns at a time;
  // the tiles of l are taken in ascending order, so each entry still sums
  // its terms from 0.0 in ascending l.
  constexpr int kSpan = 128, kWidth = 256;
  for (int i = 0; i < n; ++i) std::fill_n(C[i], p, 0.0);
  for (int l0 = 0; l0 < m; l0 += kSpan) {
    const int l1 = std::min(l0 + kSpan, m);
    for (int j0 = 0; j0 < p; j0 += kWidth) {
      const int j1 = std::min(j0 + kWidth, p);
      const int jBlocks = j0 + (j1 - j0) / 4 * 4;
      int i = 0;
      for (; i + 4 <= n; i += 4)
        for (int j = j0; j < jBlocks; j += 4) ProductBlock(A, B, C, i, j, l0, l1);
      // The rows and columns left over, entry by entry.
      for (int r = 0; r < n; ++r) {
        double* c = C[r];
        const double* a = A[r];
        const int from = r < i ? jBlocks : j0;
        for (int l = l0; l < l1; ++l) {
          const double f = a[l];
          const double* b = B[l];
          for (int j = from; j < j1; ++j) c[j] += f * b[j];
        }
      }
      if (!ChargeWork(poll, static_cast<int64_t>(n) * (l1 - l0) * (j1 - j0))) return false;
    }
  }
  return true;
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

int GaussJordanInverse(int n, double** M, bool* outOfMemory, WorkPoll* poll) {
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
    // The pivot search and the elimination: two passes over M.
    if (!ChargeWork(poll, 2 * static_cast<int64_t>(n) * n)) return kInverseInterrupted;
  }

  for (int l = n - 1; l >= 0; --l) {
    if (pivotRow[l] == pivotCol[l]) continue;
    for (int r = 0; r < n; ++r) std::swap(M[r][pivotRow[l]], M[r][pivotCol[l]]);
  }
  return 0;
}

namespace {

// Rows handled together by the factor's stages.
constexpr int kRowGroup = 16;

// out[g] := sum over l in [from, to) of rows[g][l] x other[l], for the
// count rows of a group, each summed in ascending l (four at a time share
// the pass over other).
void GroupDots(int count, double* const rows[], const double* other, int from, int to,
               double out[]) {
  int g = 0;
  for (; g + 4 <= count; g += 4) {
    const double *a = rows[g], *b = rows[g + 1], *c = rows[g + 2], *d = rows[g + 3];
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (int l = from; l < to; ++l) {
      const double x = other[l];
      s0 += a[l] * x;
      s1 += b[l] * x;
      s2 += c[l] * x;
      s3 += d[l] * x;
    }
    out[g] = s0;
    out[g + 1] = s1;
    out[g + 2] = s2;
    out[g + 3] = s3;
  }
  for (; g < count; ++g) {
    const double* a = rows[g];
    double s = 0.0;
    for (int l = from; l < to; ++l) s += a[l] * other[l];
    out[g] = s;
  }
}

// M[j][i] := M[i][j] for i > j (the strict lower triangle into the upper),
// tile by tile.
void MirrorLowerTriangle(int n, double** M) {
  constexpr int kTile = 32;
  for (int ib = 0; ib < n; ib += kTile)
    for (int jb = 0; jb <= ib; jb += kTile)
      for (int i = ib; i < std::min(ib + kTile, n); ++i)
        for (int j = jb; j < std::min({jb + kTile, n, i}); ++j) M[j][i] = M[i][j];
}

// 1. L in the lower triangle: L[i][j] = (M[i][j] - L[i][<j] . L[j][<j]) / L[j][j],
// with L[i][i] also in diagonal[i]. 0, 1 when a pivot is at most 1e-7, or
// kInverseInterrupted.
int FactorInPlace(int n, double** M, double* diagonal, WorkPoll* poll) {
  double* rows[kRowGroup];
  double dots[kRowGroup];
  for (int i0 = 0; i0 < n; i0 += kRowGroup) {
    const int i1 = std::min(i0 + kRowGroup, n);
    for (int j = 0; j < i1; ++j) {
      // The rows of the group from j on (row j itself first when in the group).
      const int first = std::max(i0, j);
      const int count = i1 - first;
      for (int g = 0; g < count; ++g) rows[g] = M[first + g];
      GroupDots(count, rows, M[j], 0, j, dots);
      int g = 0;
      if (first == j) {
        const double pivot = M[j][j] - dots[0];
        if (!(pivot > 1e-7)) return 1;
        diagonal[j] = std::sqrt(pivot);
        M[j][j] = diagonal[j];
        g = 1;
      }
      for (; g < count; ++g) rows[g][j] = (rows[g][j] - dots[g]) / diagonal[j];
    }
    if (!ChargeWork(poll, static_cast<int64_t>(i1 - i0) * i1 * i1 / 2)) return kInverseInterrupted;
  }
  return 0;
}

// 2. L' into the strict upper triangle; W = L^-1 over L in the lower one:
// W[i][i] = 1 / L[i][i], W[i][j] = -(W[i][j+1..i] . L'[j][j+1..i]) / L[j][j].
// False when the poll stopped it.
bool InvertFactorInPlace(int n, double** M, const double* diagonal, WorkPoll* poll) {
  double* rows[kRowGroup];
  double dots[kRowGroup];
  MirrorLowerTriangle(n, M);
  for (int i0 = 0; i0 < n; i0 += kRowGroup) {
    const int i1 = std::min(i0 + kRowGroup, n);
    for (int i = i0; i < i1; ++i) M[i][i] = 1.0 / diagonal[i];
    for (int j = i1 - 2; j >= 0; --j) {
      // Rows i > j of the group: their entries j + 1 .. i are done; the
      // part before the group is shared by all of them.
      const int first = std::max(i0, j + 1);
      const int count = i1 - first;
      const double* lt = M[j];
      for (int g = 0; g < count; ++g) rows[g] = M[first + g];
      GroupDots(count, rows, lt, j + 1, std::max(i0, j + 1), dots);
      for (int g = 0; g < count; ++g) {
        const int i = first + g;
        const double* w = rows[g];
        double sum = dots[g];
        for (int l = std::max(i0, j + 1); l <= i; ++l) sum += w[l] * lt[l];
        rows[g][j] = -sum / diagonal[j];
      }
    }
    if (!ChargeWork(poll, static_cast<int64_t>(i1 - i0) * i1 * i1 / 2)) return false;
  }
  return true;
}

}  // namespace

int SymmetricPositiveInverse(int n, double** M, WorkPoll* poll) {
  double* rows[kRowGroup];
  double dots[kRowGroup];
  std::vector<double> diagonal(static_cast<size_t>(n > 0 ? n : 0));
  const int factored = FactorInPlace(n, M, diagonal.data(), poll);
  if (factored != 0) return factored;
  if (!InvertFactorInPlace(n, M, diagonal.data(), poll)) return kInverseInterrupted;
  // 3. W' into the upper triangle (diagonal included), then
  // X[a][b] = W'[a][b..] . W'[b][b..] for a <= b into the lower triangle and
  // the diagonal aside; at last the lower triangle is mirrored.
  MirrorLowerTriangle(n, M);
  for (int a0 = 0; a0 < n; a0 += kRowGroup) {
    const int a1 = std::min(a0 + kRowGroup, n);
    for (int b = a0; b < n; ++b) {
      const int count = std::min(a1, b + 1) - a0;
      for (int g = 0; g < count; ++g) rows[g] = M[a0 + g];
      GroupDots(count, rows, M[b], b, n, dots);
      for (int g = 0; g < count; ++g) {
        if (a0 + g == b)
          diagonal[b] = dots[g];
        else
          M[b][a0 + g] = dots[g];
      }
    }
    if (!ChargeWork(poll, static_cast<int64_t>(a1 - a0) * (n - a0) * (n - a0) / 2)) {
      return kInverseInterrupted;
    }
  }
  for (int i = 0; i < n; ++i) M[i][i] = diagonal[i];
  MirrorLowerTriangle(n, M);
  return 0;
}

int SymmetricPositiveInverseTrace(int n, double** M, const double* a, double* trace,
                                  double* quadratic, WorkPoll* poll) {
  std::vector<double> diagonal(static_cast<size_t>(n > 0 ? n : 0));
  const int factored = FactorInPlace(n, M, diagonal.data(), poll);
  if (factored != 0) return factored;
  if (!InvertFactorInPlace(n, M, diagonal.data(), poll)) return kInverseInterrupted;
  // W = L^-1 is the lower triangle, diagonal included: M^-1 = W' W.
  double sum = 0.0, form = 0.0;
  for (int i = 0; i < n; ++i) {
    const double* w = M[i];
    double wa = 0.0;
    for (int j = 0; j <= i; ++j) {
      sum += w[j] * w[j];
      if (a) wa += w[j] * a[j];
    }
    form += wa * wa;
  }
  *trace = sum;
  if (a && quadratic) *quadratic = form;
  return 0;
}

int InformationInverse(int n, double** M, bool* outOfMemory, WorkPoll* poll) {
  if (n <= kGaussJordanLimit) return GaussJordanInverse(n, M, outOfMemory, poll);
  if (outOfMemory) *outOfMemory = false;
  try {
    return SymmetricPositiveInverse(n, M, poll);
  } catch (const std::bad_alloc&) {
    if (outOfMemory) *outOfMemory = true;
    return 1;
  }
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

bool SweptTrace(int n, double** A, double* trace, WorkPoll* poll) {
  std::vector<double> sign(static_cast<size_t>(n > 0 ? n : 0), 1.0);
  int singular = 0;
  const int64_t pivotWork = static_cast<int64_t>(n) * n / 2;
  for (int pivot = 0; pivot < n; ++pivot) {
    SweepPivotChecked(n, A, sign.data(), pivot, &singular);
    if (singular || !ChargeWork(poll, pivotWork)) return false;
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
