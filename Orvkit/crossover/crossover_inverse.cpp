#include "crossover/crossover_inverse.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "crossover/crossover_tables.h"
#include "frame/numeric/matrix_services.h"

namespace orv {
namespace {

// An eigenvalue whose QL iteration will not settle (only a non-finite matrix
// does that) is left as it stands after this many iterations, so the
// routine always ends.
constexpr int kQLIterationCap = 10000;

void SetOutOfMemory(bool* flag, bool value) {
  if (flag) *flag = value;
}

}  // namespace

int ProjectorInverse(int n, double** A, double** P, bool* outOfMemory, WorkPoll* poll) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) A[i][j] += P[i][j];
  const int singular = GaussJordanInverse(n, A, outOfMemory, poll);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) A[i][j] -= P[i][j];
  return singular;
}

double Pythag(double a, double b) {
  const double x = std::fabs(a), y = std::fabs(b);
  if (x > y) return x * std::sqrt(1.0 + (y / x) * (y / x));
  if (y == 0.0) return 0.0;
  return y * std::sqrt(1.0 + (x / y) * (x / y));
}

// Householder reduction, last row first. Step i annihilates a[i][1..i-2] with
// the reflection I - u u'/H, u = row i left of the diagonal with its last
// entry shifted by sigma = -sign(a[i][i-1]) |row|; the product p = A u / H and
// K = u'p / 2H give the update A := A - q u' - u q' with q = p - K u. u/H is
// kept in column i for the accumulation of the transformations that follows.
void Tridiagonalize(double** a, int n, double* d, double* e, WorkPoll* poll) {
  for (int i = n; i >= 2; --i) {
    if (!ChargeWork(poll, 2 * int64_t{i} * i)) return;
    const int last = i - 1;
    double h = 0.0;
    if (last > 1) {
      double scale = 0.0;
      for (int k = 1; k <= last; ++k) scale += std::fabs(a[i][k]);
      if (scale == 0.0) {
        e[i] = a[i][last];
      } else {
        for (int k = 1; k <= last; ++k) {
          a[i][k] /= scale;
          h += a[i][k] * a[i][k];
        }
        const double f = a[i][last];
        const double sigma = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
        e[i] = scale * sigma;
        h -= f * sigma;
        a[i][last] = f - sigma;
        double uPu = 0.0;
        for (int j = 1; j <= last; ++j) {
          a[j][i] = a[i][j] / h;
          double p = 0.0;
          for (int k = 1; k <= j; ++k) p += a[j][k] * a[i][k];
          for (int k = j + 1; k <= last; ++k) p += a[k][j] * a[i][k];
          e[j] = p / h;
          uPu += e[j] * a[i][j];
        }
        const double K = uPu / (h + h);
        for (int j = 1; j <= last; ++j) {
          const double u = a[i][j];
          const double q = e[j] - K * u;
          e[j] = q;
          for (int k = 1; k <= j; ++k) a[j][k] -= u * e[k] + q * a[i][k];
        }
      }
    } else {
      e[i] = a[i][last];
    }
    d[i] = h;
  }
  d[1] = 0.0;
  e[1] = 0.0;
  // Accumulate the reflections into a, first reflection innermost.
  for (int i = 1; i <= n; ++i) {
    if (!ChargeWork(poll, 2 * int64_t{i} * i)) return;
    const int last = i - 1;
    if (d[i] != 0.0) {
      for (int j = 1; j <= last; ++j) {
        double g = 0.0;
        for (int k = 1; k <= last; ++k) g += a[i][k] * a[k][j];
        for (int k = 1; k <= last; ++k) a[k][j] -= g * a[k][i];
      }
    }
    d[i] = a[i][i];
    a[i][i] = 1.0;
    for (int j = 1; j <= last; ++j) a[j][i] = a[i][j] = 0.0;
  }
}

// For each eigenvalue l: find the first negligible sub-diagonal entry e[m]
// at or after l; while m > l, take the Wilkinson-like shift from the leading
// 2 x 2 block and chase the bulge from m - 1 up to l with plane rotations,
// applying each rotation to the columns of z.
void TridiagonalQL(double* d, double* e, int n, double** z, WorkPoll* poll) {
  for (int i = 2; i <= n; ++i) e[i - 1] = e[i];
  e[n] = 0.0;
  for (int l = 1; l <= n; ++l) {
    int iterations = 0;
    int m;
    do {
      for (m = l; m <= n - 1; ++m) {
        const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
        if (std::fabs(e[m]) + dd == dd) break;
      }
      if (m == l) break;
      if (iterations == 30) std::printf("Too many iterations in tqli\n");
      if (iterations == kQLIterationCap) break;
      if (!ChargeWork(poll, 4 * int64_t{n} * (m - l))) return;
      ++iterations;
      double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
      double r = Pythag(g, 1.0);
      g = d[m] - d[l] + e[l] / (g + (g >= 0.0 ? std::fabs(r) : -std::fabs(r)));
      double s = 1.0, c = 1.0, p = 0.0;
      int i;
      for (i = m - 1; i >= l; --i) {
        double f = s * e[i];
        const double b = c * e[i];
        r = Pythag(f, g);
        e[i + 1] = r;
        if (r == 0.0) {  // underflow: deflate and start again
          d[i + 1] -= p;
          e[m] = 0.0;
          break;
        }
        s = f / r;
        c = g / r;
        g = d[i + 1] - p;
        r = (d[i] - g) * s + 2.0 * c * b;
        p = s * r;
        d[i + 1] = g + p;
        g = c * r - b;
        for (int k = 1; k <= n; ++k) {
          f = z[k][i + 1];
          z[k][i + 1] = s * z[k][i] + c * f;
          z[k][i] = c * z[k][i] - s * f;
        }
      }
      if (r == 0.0 && i >= l) continue;
      d[l] -= p;
      e[l] = g;
      e[m] = 0.0;
    } while (m != l);
  }
}

int EigenPseudoInverse(int n, double** A, int rankWanted, int* rank, bool* outOfMemory, WorkPoll* poll) {
  SetOutOfMemory(outOfMemory, false);
  *rank = 0;
  if (n < 1) return rankWanted > 0 ? 1 : 0;
  OwnedRows<double> z;
  std::vector<double> d, e;
  if (!Allocate(z, n + 1, n + 1)) {
    SetOutOfMemory(outOfMemory, true);
    return 1;
  }
  try {
    d.assign(static_cast<size_t>(n) + 1, 0.0);
    e.assign(static_cast<size_t>(n) + 1, 0.0);
  } catch (const std::bad_alloc&) {
    SetOutOfMemory(outOfMemory, true);
    return 1;
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      z[i + 1][j + 1] = A[i][j];
      A[i][j] = 0.0;
    }
  }
  Tridiagonalize(z.rows(), n, d.data(), e.data(), poll);
  if (poll && poll->Stopped()) return 1;
  TridiagonalQL(d.data(), e.data(), n, z.rows(), poll);
  if (poll && poll->Stopped()) return 1;
  // A = sum over the eigenvalues above 1e-7 of z_k z_k' / lambda_k.
  for (int k = 1; k <= n; ++k) {
    if (!(d[k] > 1e-7)) continue;
    if (!ChargeWork(poll, int64_t{n} * n)) return 1;
    *rank += 1;
    const double inverse = 1.0 / d[k];
    for (int i = 0; i < n; ++i) {
      const double zi = z[i + 1][k];
      if (zi == 0.0) continue;
      for (int j = 0; j < n; ++j) A[i][j] += zi * z[j + 1][k] * inverse;
    }
  }
  return *rank < rankWanted ? 1 : 0;
}

int InvertInformationMatrix(int q, double** A, double** P, int route, bool* outOfMemory, WorkPoll* poll) {
  if (route == 0) return ProjectorInverse(q, A, P, outOfMemory, poll);
  int rank = 0;
  return EigenPseudoInverse(q, A, 99, &rank, outOfMemory, poll);
}

}  // namespace orv
