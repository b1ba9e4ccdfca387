#include "factorial/factorial_services.h"

#include <cmath>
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

void FillProjector(int v, const std::vector<Vector>& contrasts, double** P) {
  for (int i = 0; i < v; ++i) {
    for (int j = 0; j < v; ++j) {
      double sum = 0.0;
      for (const Vector& c : contrasts) sum += c[i] * c[j];
      P[i][j] = sum;
    }
  }
}

}  // namespace

void FactorialEffectProjectors(int nInteractions, int v, int nFactors,
                               const int cnt[], double*** P) {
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
      FillProjector(v, products, P[e]);
    }
  }
  for (int f = 0; f < nFactors; ++f) {
    for (Vector& c : mains[f]) Normalise(c);
    FillProjector(v, mains[f], P[f]);
  }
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
