#pragma once
// Dense cross-checks of row-column designs for the tests: the average
// efficiency factor of a stratum from its treatment information matrix,
// independent of the searches' own arithmetic.
#include <vector>

#include "frame/numeric/block_design_test_support.h"

namespace orv {
namespace designtest {

// Lines (rows or columns) of a design, each the list of its treatments.
using Lines = std::vector<std::vector<int>>;

// The rows and the columns of a rows x cols array, each line as a list.
inline Lines RowsOf(const Table& array) { return array; }
inline Lines ColumnsOf(const Table& array) {
  Lines columns(array.empty() ? 0 : array[0].size());
  for (const auto& row : array)
    for (size_t c = 0; c < row.size(); ++c) columns[c].push_back(row[c]);
  return columns;
}

// (v - 1) / (r tr C+), the harmonic mean of the canonical efficiency factors
// of the stratum whose information matrix is
//   C = r I - sum over rows of n n' / |row| - sum over columns of n n' / |column|
//       (+ r J / v when both line sets are eliminated),
// n the line's incidence vector; tr C+ = tr (C + J)^-1 - 1/v. Pass an empty
// set to leave rows or columns out. 0 when C has rank below v - 1.
inline double StratumEfficiency(int v, int r, const Lines& rows, const Lines& columns) {
  std::vector<std::vector<double>> c(v, std::vector<double>(v, 0.0));
  for (int t = 0; t < v; ++t) c[t][t] = r;
  for (const Lines* set : {&rows, &columns}) {
    for (const auto& line : *set) {
      for (int x : line)
        for (int y : line) c[x][y] -= 1.0 / line.size();
    }
  }
  const double both = (!rows.empty() && !columns.empty()) ? static_cast<double>(r) / v : 0.0;
  for (int x = 0; x < v; ++x)
    for (int y = 0; y < v; ++y) c[x][y] += both + 1.0;
  if (!InvertDense(&c)) return 0.0;
  double trace = 0.0;
  for (int t = 0; t < v; ++t) trace += c[t][t];
  const double pseudoTrace = trace - 1.0 / v;
  if (pseudoTrace <= 0.0 || pseudoTrace > 1e9) return 0.0;
  return (v - 1) / (r * pseudoTrace);
}

// The stratum criteria of a resolvable row-column design counted from the
// concurrences of its rows (s plots each) and columns (k plots each): with
// lambdaR[x][y] the rows holding both x and y (lambdaC the columns),
//   row-column k^2 s^2 tr((A + B)^2) = sum (k lambdaR + s lambdaC)^2,
//   columns    k^2 s^2 tr(B^2)       = s^2 sum lambdaC^2,
//   rows       k^2 s^2 tr(A^2)       = k^2 sum lambdaR^2,
// A = N_R N_R' / s and B = N_C N_C' / k, over treatments 0..v-1.
inline std::vector<double> StratumCriteriaOf(int v, const Lines& rows, const Lines& columns) {
  auto concurrences = [v](const Lines& lines) {
    std::vector<std::vector<double>> lambda(v, std::vector<double>(v, 0.0));
    for (const auto& line : lines)
      for (int x : line)
        for (int y : line) lambda[x][y] += 1.0;
    return lambda;
  };
  const auto lambdaR = concurrences(rows), lambdaC = concurrences(columns);
  const double s = static_cast<double>(rows.front().size()), k = static_cast<double>(columns.front().size());
  std::vector<double> c(3, 0.0);
  for (int x = 0; x < v; ++x)
    for (int y = 0; y < v; ++y) {
      const double both = k * lambdaR[x][y] + s * lambdaC[x][y];
      c[0] += both * both;
      c[1] += s * s * lambdaC[x][y] * lambdaC[x][y];
      c[2] += k * k * lambdaR[x][y] * lambdaR[x][y];
    }
  return c;
}

}  // namespace designtest
}  // namespace orv
