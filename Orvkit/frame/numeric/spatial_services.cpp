/*
 * Fills a caller-owned n x n matrix with the plot weights of one of four models, chosen by number
 * in the dispatcher at the end. Each function writes all n x n cells and keeps no state, so a
 * buffer can be reused between models. Apart from the banded model, the off-diagonal weights
 * shrink as two plots move apart.
 */
#include "frame/numeric/spatial_services.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace orv {

void LinearVarianceMatrix(int n, double** M) {
  if (n < 2) {  // one plot: nothing to correlate
    if (n == 1) M[0][0] = 1.0;
    return;
  }
  const int64_t n64 = n;
  // The product is formed in 64 bits because it leaves the int range from n = 1291 on. For n = 3
  // the scale is 6 / 24 = 0.25, so M[0][0] = 0.25 * (0 + 3) = 0.75.
  const double scale = 6.0 / static_cast<double>(n64 * (n64 * n64 - 1));
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) {
      const int64_t left = int64_t{i} * (i + 1) / 2;
      const int64_t right = (n64 - 1 - j) * (n64 - j) / 2;
      M[i][j] = M[j][i] = scale * static_cast<double>(left + right);
    }
  }
}

void IntegerVarianceMatrix(int n, double** M) {
  if (n < 2) {
    if (n == 1) M[0][0] = 1.0;
    return;
  }
  const int64_t n64 = n;
  const double D = static_cast<double>(n64 * (n64 - 1));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (i != j) {
        M[i][j] = static_cast<double>(n - std::abs(i - j)) / D;
      } else {
        const int64_t i64 = i;
        // This is what the other entries of the row leave of 1: for n = 3 and i = 1, (2 + 3 - 3) /
        // 6 = 1/3 beside two entries of 2/6.
        M[i][i] = static_cast<double>(i64 * (i64 + 1) + n64 * (n64 - 1) / 2 - n64 * i64) / D;
      }
    }
  }
}

void SecondDifferenceMatrix(int n, double** M) {
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) M[i][j] = 0.0;
  }
  for (int i = 1; i < n - 1; ++i) M[i][i] = 0.5;
  for (int i = 0; i + 1 < n; ++i) M[i][i + 1] = M[i + 1][i] = 0.25;
  // An end plot has one neighbour, so 0.75 + 0.25 makes its row 1. The test keeps n = 0 from
  // indexing M[-1].
  if (n > 0) M[0][0] = M[n - 1][n - 1] = 0.75;
}

void ExponentialVarianceMatrix(int n, double rho, double** M) {
  std::vector<double> power(n > 0 ? n : 1);
  double S = 0.0;
  double term = 1.0;
  for (int i = 0; i < n; ++i) {
    power[i] = term;
    S += term;
    term *= rho;
  }
  for (int i = 0; i < n; ++i) {
    double others = 0.0;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      M[i][j] = power[std::abs(i - j)] / S;
      others += M[i][j];
    }
    // S fits the end rows only; inner rows meet short distances twice. With n = 3 and rho = 0.5
    // the diagonal is 1/1.75 at the ends and 1 - 1/1.75 in the middle.
    M[i][i] = 1.0 - others;
  }
}

void SpatialVarianceMatrix(int type, int n, double rho, double** M) {
  switch (type) {
    case 0: LinearVarianceMatrix(n, M); return;
    case 1: IntegerVarianceMatrix(n, M); return;
    case 2: SecondDifferenceMatrix(n, M); return;
    case 3: ExponentialVarianceMatrix(n, rho, M); return;
    default:
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) M[i][j] = 0.0;
  }
}

}  // namespace orv
