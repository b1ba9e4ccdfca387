#pragma once
// Dense cross-checks of block designs for the tests: incidence, replication,
// concurrences and the average efficiency factor from the information matrix.
// Independent of the searches' own arithmetic on purpose.
#include <cmath>
#include <utility>
#include <vector>

namespace orv {
namespace designtest {

using Table = std::vector<std::vector<int>>;

// design[position][block] -> incidence N[treatment][block] (counts). A
// negative entry is an empty position of a smaller block.
inline Table Incidence(int v, const Table& design) {
  int b = design.empty() ? 0 : static_cast<int>(design[0].size());
  Table n(v, std::vector<int>(b, 0));
  for (const auto& row : design)
    for (int j = 0; j < b; ++j)
      if (row[j] >= 0) ++n[row[j]][j];
  return n;
}

inline std::vector<int> Replications(int v, const Table& design) {
  std::vector<int> reps(v, 0);
  for (const auto& row : design)
    for (int t : row)
      if (t >= 0) ++reps[t];
  return reps;
}

// N N': off-diagonal entries are the pair concurrences.
inline Table Concurrences(int v, const Table& design) {
  Table n = Incidence(v, design);
  Table c(v, std::vector<int>(v, 0));
  for (int x = 0; x < v; ++x)
    for (int y = 0; y < v; ++y)
      for (size_t j = 0; j < n[x].size(); ++j) c[x][y] += n[x][j] * n[y][j];
  return c;
}

// Transpose of a block design: block j becomes treatment j, treatment t
// becomes block t. Returns [position][block] with r rows for equal r.
inline Table TransposeDesign(int v, const Table& design) {
  Table n = Incidence(v, design);
  int b = static_cast<int>(n.empty() ? 0 : n[0].size());
  std::vector<std::vector<int>> blocksOf(v);
  for (int t = 0; t < v; ++t)
    for (int j = 0; j < b; ++j)
      for (int c = 0; c < n[t][j]; ++c) blocksOf[t].push_back(j);
  Table out(blocksOf.empty() ? 0 : blocksOf[0].size(), std::vector<int>(v, 0));
  for (int t = 0; t < v; ++t)
    for (size_t p = 0; p < out.size(); ++p) out[p][t] = blocksOf[t][p];
  return out;
}

// Inverse by Gauss-Jordan with partial pivoting; false when singular.
inline bool InvertDense(std::vector<std::vector<double>>* a) {
  std::vector<std::vector<double>>& m = *a;
  int n = static_cast<int>(m.size());
  std::vector<std::vector<double>> inv(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i) inv[i][i] = 1.0;
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r)
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    if (std::fabs(m[pivot][col]) < 1e-10) return false;
    std::swap(m[pivot], m[col]);
    std::swap(inv[pivot], inv[col]);
    double d = m[col][col];
    for (int j = 0; j < n; ++j) {
      m[col][j] /= d;
      inv[col][j] /= d;
    }
    for (int r = 0; r < n; ++r) {
      if (r == col) continue;
      double f = m[r][col];
      if (f == 0.0) continue;
      for (int j = 0; j < n; ++j) {
        m[r][j] -= f * m[col][j];
        inv[r][j] -= f * inv[col][j];
      }
    }
  }
  m = std::move(inv);
  return true;
}

// Average efficiency factor: harmonic mean of the v - 1 canonical efficiency
// factors, the nonzero eigenvalues of A = R^-1/2 (R - N K^-1 N') R^-1/2.
// With u the unit eigenvector of eigenvalue 0, tr((A + u u')^-1) = tr(A+) + 1.
// blocks lists the treatments of each block (any sizes); codes at or above v
// (fillers) and negative ones (empty positions) are left out. Returns 0 for a
// disconnected design.
inline double BlocksEfficiencyFactor(int v, const Table& blocks) {
  Table n(v, std::vector<int>(blocks.size(), 0));
  std::vector<int> sizes(blocks.size(), 0), reps(v, 0);
  for (size_t j = 0; j < blocks.size(); ++j)
    for (int t : blocks[j])
      if (t >= 0 && t < v) {
        ++n[t][j];
        ++sizes[j];
        ++reps[t];
      }
  double total = 0.0;
  for (int t = 0; t < v; ++t) total += reps[t];
  std::vector<std::vector<double>> a(v, std::vector<double>(v, 0.0));
  for (int x = 0; x < v; ++x) {
    for (int y = 0; y < v; ++y) {
      double nkn = 0.0;
      for (size_t j = 0; j < blocks.size(); ++j)
        if (sizes[j] > 0) nkn += static_cast<double>(n[x][j]) * n[y][j] / sizes[j];
      double c = (x == y ? reps[x] : 0.0) - nkn;
      a[x][y] = c / std::sqrt(static_cast<double>(reps[x]) * reps[y]) +
                std::sqrt(static_cast<double>(reps[x]) * reps[y]) / total;
    }
  }
  if (!InvertDense(&a)) return 0.0;
  double trace = 0.0;
  for (int t = 0; t < v; ++t) trace += a[t][t];
  double reciprocalSum = trace - 1.0;
  if (reciprocalSum <= 0.0 || !std::isfinite(reciprocalSum) || reciprocalSum > 1e9) return 0.0;
  return (v - 1) / reciprocalSum;
}

// The same for a design[position][block] table.
inline double DenseEfficiencyFactor(int v, const Table& design) {
  int b = design.empty() ? 0 : static_cast<int>(design[0].size());
  Table blocks(b);
  for (const auto& row : design)
    for (int j = 0; j < b; ++j) blocks[j].push_back(row[j]);
  return BlocksEfficiencyFactor(v, blocks);
}

}  // namespace designtest
}  // namespace orv
