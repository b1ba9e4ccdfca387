#pragma once
// Dense cross-checks of spatial designs for the tests: the spatial
// information matrix built plot pair by plot pair and the average efficiency
// factor (v - 1) / (r tr C+), with C+ from (C + J/v)^-1 - J/v, a path
// independent of the searches' (C + J)^-1.
#include <vector>

#include "frame/numeric/block_design_test_support.h"
#include "frame/records/row_tables.h"
#include "frame/numeric/spatial_services.h"
#include "platform/runtime_random.h"

namespace orv {
namespace spatialtest {

using Dense = std::vector<std::vector<double>>;

inline Dense Model(int type, int n, double rho) {
  OwnedRows<double> m(n, n);
  SpatialVarianceMatrix(type, n, rho, m.rows());
  Dense out(n, std::vector<double>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) out[i][j] = m[i][j];
  return out;
}

inline Dense Identity(int n) {
  Dense out(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i) out[i][i] = 1.0;
  return out;
}

// R replicates, each a random permutation of 0..k s - 1 over k rows and s
// columns ([q][i][j]).
inline OwnedCube<int> RandomResolvableLayout(int k, int s, int R) {
  OwnedCube<int> layout(R, k, s);
  const int v = k * s;
  for (int q = 0; q < R; ++q) {
    std::vector<int> t(v);
    for (int i = 0; i < v; ++i) t[i] = i;
    for (int i = v - 1; i > 0; --i) std::swap(t[i], t[Rand() % (i + 1)]);
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < s; ++j) layout[q][i][j] = t[i * s + j];
  }
  return layout;
}

// C = r I - Q with Q[x][y] = Σ MR[i][i'] MC[j][j'] over the plot pairs of
// each replicate (MC = I for a block design: columns are blocks).
inline Dense InformationMatrix(int v, double r, const OwnedCube<int>& layout, const Dense& MR,
                               const Dense& MC) {
  Dense c(v, std::vector<double>(v, 0.0));
  for (int x = 0; x < v; ++x) c[x][x] = r;
  const int k = layout.rowCount(), s = layout.colCount();
  for (int q = 0; q < layout.planeCount(); ++q)
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < s; ++j)
        for (int i2 = 0; i2 < k; ++i2)
          for (int j2 = 0; j2 < s; ++j2)
            c[layout[q][i][j]][layout[q][i2][j2]] -= MR[i][i2] * MC[j][j2];
  return c;
}

// (v - 1) / (r tr C+); 0 when C + J/v is singular (a disconnected design).
inline double Efficiency(int v, double r, Dense c) {
  for (auto& row : c)
    for (double& e : row) e += 1.0 / v;
  if (!designtest::InvertDense(&c)) return 0.0;
  double trace = 0.0;
  for (int i = 0; i < v; ++i) trace += c[i][i];
  return (v - 1) / (r * (trace - 1.0));
}

inline double Efficiency(int v, double r, const OwnedCube<int>& layout, const Dense& MR,
                         const Dense& MC) {
  return Efficiency(v, r, InformationMatrix(v, r, layout, MR, MC));
}

// A random resolvable layout whose spatial information matrix is regular
// (drawn again while it is not).
inline OwnedCube<int> RandomConnectedLayout(int k, int s, int R, const Dense& MR, const Dense& MC) {
  for (;;) {
    OwnedCube<int> layout = RandomResolvableLayout(k, s, R);
    if (Efficiency(k * s, R, layout, MR, MC) > 1e-9) return layout;
  }
}

}  // namespace spatialtest
}  // namespace orv
