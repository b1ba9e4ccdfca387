/*
 * Builds the count and information matrices of a block layout and turns an exchange of two plots
 * into at most two scaled vectors. InterchangeVector gathers the treatments of both blocks,
 * ExchangeChangeOnSupport computes g on them, and ExchangeChangeFromSums derives the scales.
 * InterchangeUpdateVectors joins at that last step, with g already in column 0 of U. X must
 * describe the layout before the exchange.
 */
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
    // C[s][t] is still a whole count here. With k = 3, r = 2, a treatment twice in one block and
    // once in another counts 4 + 1 = 5 and gets 2 - 5/3 + 1 = 4/3.
    for (int t = 0; t < v; ++t) C[s][t] = (s == t ? r : 0.0) - C[s][t] / k + 1.0;
  }
}

void ExchangeChangeOnSupport(int k, int p1, int p2, int b1, int b2, int** layout, double** X,
                             const std::vector<int>& support, std::vector<double>* g,
                             ExchangeChange* change) {
  ExchangeChange& c = *change;
  // x and y must differ: the t == x branch would otherwise take both roles and leave g2 at 0.
  const int x = layout[p1][b1], y = layout[p2][b2];
  c.t1 = x;
  c.t2 = y;
  const size_t n = support.size();
  g->resize(n);
  const double c1 = 1.0 / k;  // as c = 1/k in u_t = c (n_t,b2 - n_t,b1)
  double S = 0.0, g1 = 0.0, g2 = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const int t = support[i];
    double u = c1 * (X[t][b2] - X[t][b1]);
    if (t == x) {
      u = 2.0 * (u + c1);
      g1 = u;
    } else if (t == y) {
      u += c1 * (X[x][b1] - X[x][b2] - 2.0);
      g2 = u;
    }
    (*g)[i] = u;
    S += u * u;
  }
  ExchangeChangeFromSums(S, g1, g2, &c);
}

void ExchangeChangeFromSums(double S, double g1, double g2, ExchangeChange* change) {
  ExchangeChange& c = *change;
  c.count = 0;
  // S contains g1^2 and g2^2, so the radicand is at least (g1 + g2)^2 + g2^2 and max only absorbs
  // rounding. Hence R >= |g2| and a[0] >= 0 >= a[1].
  const double R = std::sqrt(std::max(0.0, 2.0 * S - g1 * g1 + 2.0 * g1 * g2));
  const double G = g1 + g2;
  c.a[0] = R - g2;
  c.a[1] = -g2 - R;
  for (int e = 1; e >= 0; --e) {
    c.h[e] = c.end1[e] = c.end2[e] = 0.0;
    // A skipped vector keeps h = 0, which both callers read as "no column to form".
    if (std::fabs(c.a[e]) <= 1e-7) continue;
    const double h = 1.0 / std::sqrt((c.a[e] + g2) * c.a[e]);
    c.count += 1;
    c.h[e] = h;
    c.end1[e] = 0.5 * h * (c.a[e] + G);
    c.end2[e] = -0.5 * h * (c.a[e] - G);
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

  // Each treatment is listed once, since a repeat would enter S twice and spoil the scales.
  std::vector<int> support;
  for (int blk : {b1, b2}) {
    for (int p = 0; p < k; ++p) {
      const int t = layout[p][blk];
      if (std::find(support.begin(), support.end(), t) == support.end()) support.push_back(t);
    }
  }
  std::vector<double> g;
  ExchangeChange c;
  ExchangeChangeOnSupport(k, p1, p2, b1, b2, layout, X, support, &g, &c);
  a[0] = c.a[0];
  a[1] = c.a[1];
  *count = c.count;
  // Column 1 from g first, then column 0 in place of g.
  for (int e = 1; e >= 0; --e) {
    if (c.h[e] == 0.0) {
      if (e == 0) {
        for (size_t i = 0; i < support.size(); ++i) U[support[i]][0] = g[i];
      }
      continue;
    }
    for (int t = 0; t < v; ++t) U[t][e] = 0.0;
    for (size_t i = 0; i < support.size(); ++i) U[support[i]][e] = c.h[e] * g[i];
    U[c.t1][e] = c.end1[e];
    U[c.t2][e] = c.end2[e];
  }
}

void InterchangeUpdateVectors(int v, int t1, int t2, double a[2], double** U, int* count) {
  double S = 0.0;
  for (int t = 0; t < v; ++t) S += U[t][0] * U[t][0];
  ExchangeChange c;
  c.t1 = t1;
  c.t2 = t2;
  ExchangeChangeFromSums(S, U[t1][0], U[t2][0], &c);
  a[0] = c.a[0];
  a[1] = c.a[1];
  *count = c.count;
  // Column 1 from g first, then column 0 in place of g.
  for (int e = 1; e >= 0; --e) {
    // A skipped column keeps its contents, so column 0 then still holds the unscaled g.
    if (c.h[e] == 0.0) continue;
    for (int t = 0; t < v; ++t) U[t][e] = c.h[e] * U[t][0];
    U[t1][e] = c.end1[e];
    U[t2][e] = c.end2[e];
  }
}

}  // namespace orv
