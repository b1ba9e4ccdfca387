#include "factorial/factorial_services.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace orv {

namespace {

using Vector = std::vector<double>;

// The L - 1 orthogonal-polynomial contrasts (degrees 1 .. L - 1) of a factor
// with L levels over the v treatments; the factor's level changes every
// `block` treatments.
std::vector<Vector> PolynomialContrasts(int v, int L, int block) {
  Vector x(v);
  for (int i = 0; i < v; ++i) {
    const int t = i / block;
    x[i] = (t % L) + 1 - (L + 1) / 2.0;
  }
  std::vector<Vector> contrasts;
  Vector previous(v, 1.0);  // degree 0
  Vector current = x;       // degree 1
  if (L >= 2) contrasts.push_back(current);
  for (int k = 1; k <= L - 2; ++k) {
    const double kk = static_cast<double>(k) * k;
    const double coefficient =
        kk * (static_cast<double>(L) * L - kk) / (4.0 * (2 * k - 1) * (2 * k + 1));
    Vector next(v);
    for (int i = 0; i < v; ++i) next[i] = x[i] * current[i] - coefficient * previous[i];
    previous = current;
    current = next;
    contrasts.push_back(current);
  }
  return contrasts;
}

void Normalise(Vector& c) {
  double length = 0.0;
  for (double value : c) length += value * value;
  length = std::sqrt(length);
  if (length > 0.0) {
    for (double& value : c) value /= length;
  }
}

// P = sum of c c' over the contrasts, each entry summed from 0.0 in contrast
// order. The upper triangle is built a band of columns at a time, every row
// adding c[i] times the band of each contrast in turn, so the bands stay in
// the cache and the sums of a row run side by side; the lower triangle is
// its mirror (c[j] c[i] = c[i] c[j]). False once the poll stopped.
bool FillProjector(int v, const std::vector<Vector>& contrasts, double** P, WorkPoll* poll) {
  constexpr int kBand = 256;
  const int64_t n = static_cast<int64_t>(contrasts.size());
  for (int from = 0; from < v; from += kBand) {
    const int to = std::min(v, from + kBand);
    for (int i = 0; i < to; ++i) {
      double* row = P[i];
      const int first = std::max(i, from);
      for (int j = first; j < to; ++j) row[j] = 0.0;
      for (const Vector& c : contrasts) {
        const double ci = c[i];
        const double* cj = c.data();
        for (int j = first; j < to; ++j) row[j] += ci * cj[j];
      }
      if (!ChargeWork(poll, n * (to - first))) return false;
    }
  }
  for (int i = 0; i < v; ++i)
    for (int j = i + 1; j < v; ++j) P[j][i] = P[i][j];
  return true;
}

}  // namespace

bool FactorialEffectProjectors(int nInteractions, int v, int nFactors,
                               const int cnt[], double*** P, WorkPoll* poll) {
  std::vector<std::vector<Vector>> mains(nFactors);
  int block = v;
  for (int f = 0; f < nFactors; ++f) {
    const int L = cnt[f];
    block /= L;
    mains[f] = PolynomialContrasts(v, L, block);
  }

  int e = nFactors;
  for (int f1 = 0; f1 < nFactors && e < nFactors + nInteractions; ++f1) {
    for (int f2 = f1 + 1; f2 < nFactors && e < nFactors + nInteractions; ++f2, ++e) {
      std::vector<Vector> products;
      for (const Vector& a : mains[f1]) {
        for (const Vector& b : mains[f2]) {
          Vector product(v);
          for (int i = 0; i < v; ++i) product[i] = a[i] * b[i];
          products.push_back(product);
        }
      }
      for (Vector& c : products) Normalise(c);
      if (!FillProjector(v, products, P[e], poll)) return false;
    }
  }
  for (int f = 0; f < nFactors; ++f) {
    for (Vector& c : mains[f]) Normalise(c);
    if (!FillProjector(v, mains[f], P[f], poll)) return false;
  }
  return true;
}

void EffectEfficiencies(int nEffects, double*** P, int v, int c, double** M,
                        double* E) {
  for (int e = 0; e < nEffects; ++e) {
    double traceP = 0.0;
    double tracePM = 0.0;
    for (int i = 0; i < v; ++i) {
      traceP += P[e][i][i];
      for (int l = 0; l < v; ++l) tracePM += P[e][i][l] * M[l][i];
    }
    E[e] = traceP / (c * tracePM);
  }
}

}  // namespace orv
