#include "blocks/block_services.h"

#include <algorithm>
#include <cmath>

namespace orv {

void BuildIncidenceMatrix(int v, int k, int b, int** layout, double** X) {
  for (int t = 0; t < v; ++t) std::fill_n(X[t], b, 0.0);
  for (int p = 0; p < k; ++p) {
    for (int j = 0; j < b; ++j) X[layout[p][j]][j] += 1.0;
  }
}

void BuildConcurrenceMatrix(int v, int k, int b, int r, double** C, int** layout) {
  // C first counts the within-block concurrences (every ordered pair of
  // plots of a block, a plot with itself included): sum_j X[s][j] X[t][j].
  for (int t = 0; t < v; ++t) std::fill_n(C[t], v, 0.0);
  for (int j = 0; j < b; ++j) {
    for (int p = 0; p < k; ++p) {
      double* row = C[layout[p][j]];
      for (int q = 0; q < k; ++q) row[layout[q][j]] += 1.0;
    }
  }
  for (int s = 0; s < v; ++s) {
    for (int t = 0; t < v; ++t) C[s][t] = (s == t ? r : 0.0) - C[s][t] / k + 1.0;
  }
}

void InterchangeVector(int v, int k, int p1, int p2, int b1, int b2, int** layout, double a[2],
                       double** U, int* t1, int* t2, double** X, int* count) {
  *t1 = layout[p1][b1];
  *t2 = layout[p2][b2];
  a[0] = a[1] = 0.0;
  *count = 0;
  for (int t = 0; t < v; ++t) U[t][0] = 0.0;
  if (b1 == b2) return;
  ExchangeChangeVector(
      k, [layout](int block, int p) { return layout[p][block]; }, b1, b2, *t1, *t2, X,
      [U](int t, double g) { U[t][0] = g; });
  InterchangeUpdateVectors(v, *t1, *t2, a, U, count);
}

void InterchangeUpdateVectors(int v, int t1, int t2, double a[2], double** U, int* count) {
  double S = 0.0;
  for (int t = 0; t < v; ++t) S += U[t][0] * U[t][0];
  const double g1 = U[t1][0], g2 = U[t2][0];
  const double R = std::sqrt(std::max(0.0, 2.0 * S - g1 * g1 + 2.0 * g1 * g2));
  const double G = g1 + g2;
  a[0] = R - g2;
  a[1] = -g2 - R;
  *count = 0;
  for (int c = 1; c >= 0; --c) {
    if (std::fabs(a[c]) <= 1e-7) continue;
    const double h = 1.0 / std::sqrt((a[c] + g2) * a[c]);
    *count += 1;
    for (int t = 0; t < v; ++t) U[t][c] = h * U[t][0];
    U[t1][c] = 0.5 * h * (a[c] + G);
    U[t2][c] = -0.5 * h * (a[c] - G);
  }
}

}  // namespace orv
