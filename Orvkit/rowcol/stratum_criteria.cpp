#include "rowcol/stratum_criteria.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "frame/numeric/matrix_services.h"
#include "frame/state/output_design.h"
#include "rowcol/inverse_trace.h"
#include "frame/numeric/matrix_services.h"

namespace orv {

namespace {

enum class CrossTable { kRR, kCR, kRC, kCC };

// Sum of the squares of every cell of one table per pair.
double SumOfSquares(int P, int rows, int cols, int*** T) {
  double sum = 0.0;
  for (int p = 0; p < P; ++p)
    for (int a = 0; a < rows; ++a)
      for (int b = 0; b < cols; ++b) sum += static_cast<double>(T[p][a][b]) * T[p][a][b];
  return sum;
}

// The entry of M for cell (x, y) of a cross table of the pair j < i, holding
// count n. x indexes the lower replicate j, y the upper replicate i.
void SetStratumEntry(int k, int s, int r, CrossTable table, int j, int i, int x, int y, int n,
                     double** M) {
  const int kr = k * r;
  const double q = 1.0 / std::sqrt(static_cast<double>(k) * s);
  switch (table) {
    case CrossTable::kRR:  // row x of j, row y of i
      M[j * k + x][i * k + y] = 1.0 / (2.0 * k * r) - n / (static_cast<double>(s) * r);
      break;
    case CrossTable::kCC:  // column x of j, column y of i
      M[kr + j * s + x][kr + i * s + y] = 1.0 / (2.0 * s * r) - n / (static_cast<double>(k) * r);
      break;
    case CrossTable::kRC:  // row x of j, column y of i
      M[j * k + x][kr + i * s + y] = q / (2.0 * r) - q * n / r;
      break;
    case CrossTable::kCR:  // column x of j, row y of i
      M[i * k + y][kr + j * s + x] = q / (2.0 * r) - q * n / r;
      break;
  }
}

// The lines of t1 and t2 in replicate i (u) and in the other replicate j (w)
// as one cross table of their pair sees them, and the table itself.
struct PairCells {
  int** T;
  bool iLower;  // replicate i is the lower of the pair: cells are (u, w)
  int u1, u2, w1, w2;
  int& at(int u, int w) const { return iLower ? T[u][w] : T[w][u]; }
};

// The four tables of the pair (i, j) for the exchange of t1 and t2 in
// replicate i. index[t][rep] = {row, column}.
void PairCellsOf(int i, int j, int t1, int t2, int*** index, int*** RR, int*** CR, int*** RC,
                 int*** CC, PairCells out[4]) {
  const bool iLower = i < j;
  const int p = iLower ? ReplicatePairNumber(i, j) : ReplicatePairNumber(j, i);
  const int* a1 = index[t1][i];  // in replicate i
  const int* a2 = index[t2][i];
  const int* b1 = index[t1][j];  // in replicate j
  const int* b2 = index[t2][j];
  enum { kRow = 0, kColumn = 1 };
  out[0] = {RR[p], iLower, a1[kRow], a2[kRow], b1[kRow], b2[kRow]};
  out[3] = {CC[p], iLower, a1[kColumn], a2[kColumn], b1[kColumn], b2[kColumn]};
  // CR: column of the lower replicate, row of the upper; RC the other way.
  const int lowerLine = iLower ? kColumn : kRow;
  out[1] = {CR[p], iLower, a1[lowerLine], a2[lowerLine], b1[1 - lowerLine], b2[1 - lowerLine]};
  out[2] = {RC[p], iLower, a1[1 - lowerLine], a2[1 - lowerLine], b1[lowerLine], b2[lowerLine]};
}

// Change of the table's sum of squares (counts before the change).
double SquaresChange(const PairCells& c) {
  if (c.u1 == c.u2 || c.w1 == c.w2) return 0.0;
  return 2.0 * (c.at(c.u2, c.w1) + c.at(c.u1, c.w2) - c.at(c.u1, c.w1) - c.at(c.u2, c.w2)) + 4.0;
}

}  // namespace

bool TreatmentFormIsSmaller(int v, int k, int s, int r) {
  return 2 * static_cast<int64_t>(v) < (static_cast<int64_t>(k) + s) * r;
}

TableNeed StratumTablesFit(int v, int k, int s, int r, int plotInts) {
  const uint64_t lines = static_cast<uint64_t>(k) + s, plots = static_cast<uint64_t>(v) * r;
  const uint64_t pairs = static_cast<uint64_t>(r) * (r - 1) / 2;
  const uint64_t m = lines * r;
  const uint64_t doubles = TreatmentFormIsSmaller(v, k, s, r) ? static_cast<uint64_t>(v) * v : 2 * m * m;
  const uint64_t ints = 2 * plots + pairs * lines * lines + plots * plotInts;
  return SearchTablesNeed(doubles, ints);
}

StratumTables::StratumTables(int v, int k, int s, int r)
    : pairs(r * (r - 1) / 2),
      treatmentForm(TreatmentFormIsSmaller(v, k, s, r)),
      index(v, r, 2),
      RR(pairs, k, k),
      CR(pairs, s, k),
      RC(pairs, k, s),
      CC(pairs, s, s) {
  if (treatmentForm)
    C.Resize(v, v);
  else
    M.Resize((k + s) * r, (k + s) * r);
}

void BuildPositionIndex(int r, int k, int s, int*** design, int*** index) {
  for (int i = 0; i < r; ++i)
    for (int a = 0; a < k; ++a)
      for (int d = 0; d < s; ++d) {
        int* at = index[design[i][a][d]][i];
        at[0] = a;
        at[1] = d;
      }
}

bool BuildCrossTables(int v, int k, int s, int r, int /*P*/, int*** index, int*** RR, int*** CR,
                      int*** RC, int*** CC, WorkPoll* poll) {
  // Pair after pair, so the four small tables of a pair stay in the cache.
  const int64_t pairWork = 4 * static_cast<int64_t>(v) + (static_cast<int64_t>(k) + s) * (k + s);
  for (int i = 1; i < r; ++i)
    for (int j = 0; j < i; ++j) {
      const int p = ReplicatePairNumber(j, i);
      for (int a = 0; a < k; ++a) {
        for (int b = 0; b < k; ++b) RR[p][a][b] = 0;
        for (int d = 0; d < s; ++d) RC[p][a][d] = 0;
      }
      for (int c = 0; c < s; ++c) {
        for (int b = 0; b < k; ++b) CR[p][c][b] = 0;
        for (int d = 0; d < s; ++d) CC[p][c][d] = 0;
      }
      for (int t = 0; t < v; ++t) {
        const int a = index[t][j][0], c = index[t][j][1];
        const int b = index[t][i][0], d = index[t][i][1];
        ++RR[p][a][b];
        ++CR[p][c][b];
        ++RC[p][a][d];
        ++CC[p][c][d];
      }
      if (!ChargeWork(poll, pairWork)) return false;
    }
  return true;
}

void ComputeStratumCriteria(int v, int k, int s, int r, int P, int*** RR, int*** CR, int*** RC,
                            int*** CC, double out[3]) {
  const double k2 = static_cast<double>(k) * k, s2 = static_cast<double>(s) * s;
  out[2] = k2 * (2.0 * SumOfSquares(P, k, k, RR) + static_cast<double>(r) * k * s2);
  out[1] = s2 * (2.0 * SumOfSquares(P, s, s, CC) + static_cast<double>(r) * s * k2);
  out[0] = 2.0 * v *
               (SumOfSquares(P, s, k, CR) + SumOfSquares(P, k, s, RC) +
                static_cast<double>(v) * r) +
           out[1] + out[2];
}

void StratumCriteriaChange(int v, int r, int k, int s, int i, int t1, int t2, int*** index,
                           int*** RR, int*** CR, int*** RC, int*** CC, const double in[3],
                           double out[3]) {
  double d[4] = {0.0, 0.0, 0.0, 0.0};  // RR, CR, RC, CC
  PairCells cells[4];
  for (int j = 0; j < r; ++j) {
    if (j == i) continue;
    PairCellsOf(i, j, t1, t2, index, RR, CR, RC, CC, cells);
    for (int t = 0; t < 4; ++t) d[t] += SquaresChange(cells[t]);
  }
  const double k2 = static_cast<double>(k) * k, s2 = static_cast<double>(s) * s;
  out[2] = in[2] + 2.0 * k2 * d[0];
  out[1] = in[1] + 2.0 * s2 * d[3];
  out[0] = in[0] + 2.0 * v * (d[1] + d[2]) + 2.0 * k2 * d[0] + 2.0 * s2 * d[3];
}

void UpdateStratumTables(int k, int s, int r, int i, int t1, int t2, int*** index, int*** RR,
                         int*** CR, int*** RC, int*** CC, double** M) {
  const CrossTable kinds[4] = {CrossTable::kRR, CrossTable::kCR, CrossTable::kRC, CrossTable::kCC};
  PairCells cells[4];
  for (int j = 0; j < r; ++j) {
    if (j == i) continue;
    PairCellsOf(i, j, t1, t2, index, RR, CR, RC, CC, cells);
    const int lower = std::min(i, j), upper = std::max(i, j);
    for (int t = 0; t < 4; ++t) {
      const PairCells& c = cells[t];
      --c.at(c.u1, c.w1);
      --c.at(c.u2, c.w2);
      ++c.at(c.u2, c.w1);
      ++c.at(c.u1, c.w2);
      if (!M) continue;
      for (int u : {c.u1, c.u2})
        for (int w : {c.w1, c.w2}) {
          const int x = c.iLower ? u : w, y = c.iLower ? w : u;
          SetStratumEntry(k, s, r, kinds[t], lower, upper, x, y, c.at(u, w), M);
        }
    }
  }
  int* a = index[t1][i];
  int* b = index[t2][i];
  std::swap(a[0], b[0]);
  std::swap(a[1], b[1]);
}

void BuildStratumMatrix(int k, int s, int r, double** M, int*** RR, int*** CR, int*** RC,
                        int*** CC) {
  if (!M) return;
  const int kr = k * r;
  const double q = 1.0 / std::sqrt(static_cast<double>(k) * s);
  for (int i = 0; i < r; ++i) {
    // Within one replicate.
    for (int a = 0; a < k; ++a) {
      for (int b = a; b < k; ++b) {
        M[i * k + a][i * k + b] = (r + 1.0) / (2.0 * k * r) + (a == b ? (r - 1.0) / r : 0.0);
      }
      for (int d = 0; d < s; ++d) M[i * k + a][kr + i * s + d] = q * (r - 1.0) / (2.0 * r);
    }
    for (int c = 0; c < s; ++c)
      for (int d = c; d < s; ++d) {
        M[kr + i * s + c][kr + i * s + d] =
            (r + 1.0) / (2.0 * s * r) + (c == d ? (r - 1.0) / r : 0.0);
      }
    // Between replicate j and the later replicate i.
    for (int j = 0; j < i; ++j) {
      const int p = ReplicatePairNumber(j, i);
      for (int x = 0; x < k; ++x) {
        for (int y = 0; y < k; ++y) SetStratumEntry(k, s, r, CrossTable::kRR, j, i, x, y, RR[p][x][y], M);
        for (int y = 0; y < s; ++y) SetStratumEntry(k, s, r, CrossTable::kRC, j, i, x, y, RC[p][x][y], M);
      }
      for (int x = 0; x < s; ++x) {
        for (int y = 0; y < k; ++y) SetStratumEntry(k, s, r, CrossTable::kCR, j, i, x, y, CR[p][x][y], M);
        for (int y = 0; y < s; ++y) SetStratumEntry(k, s, r, CrossTable::kCC, j, i, x, y, CC[p][x][y], M);
      }
    }
  }
}

void ExactStratumEfficiency(int v, int k, int s, int r, double** M, double* result, double a,
                            double b, int from, int to, WorkPoll* poll) {
  const int m = to - from;
  OwnedRows<double> work(m, m);
  for (int x = 0; x < m; ++x)
    for (int y = x; y < m; ++y) work[x][y] = M[from + x][from + y];
  double tr = 0.0;
  if (!InverseTrace(m, work.rows(), &tr, poll)) {
    *result = 0.0;
    return;
  }
  if (a != 0.0 && b != 0.0) {
    *result = (v - 1) / (tr - static_cast<double>(k + s - 2) * r + (v - 1) - (r + 1) - 0.5 * (r - 1));
  } else {
    *result = (v - 1) / (tr + v - m + (r - 4) / 3.0);
  }
}

void TreatmentStratumEfficiency(int v, int k, int s, int r, int*** design, double** W,
                                double* result, double a, double b, WorkPoll* poll) {
  const double fill = (a != 0.0 && b != 0.0 ? 2.0 : 1.0) * r / v;
  for (int x = 0; x < v; ++x) {
    for (int y = x; y < v; ++y) W[x][y] = fill;
    W[x][x] += r;
  }
  // Every pair of plots in one line, each unordered pair once.
  auto line = [W](const int* plots, int n, double share) {
    for (int p = 0; p < n; ++p) {
      const int x = plots[p];
      for (int q = 0; q < n; ++q) {
        const int y = plots[q];
        if (x <= y) W[x][y] -= share;
      }
    }
  };
  for (int i = 0; i < r; ++i) {
    if (a != 0.0)
      for (int row = 0; row < k; ++row) line(design[i][row], s, 1.0 / s);
    if (b != 0.0) {
      std::vector<int> column(static_cast<size_t>(k));
      for (int d = 0; d < s; ++d) {
        for (int row = 0; row < k; ++row) column[row] = design[i][row][d];
        line(column.data(), k, 1.0 / k);
      }
    }
  }
  double tr = 0.0;
  if (!InverseTrace(v, W, &tr, poll)) {
    *result = 0.0;
    return;
  }
  *result = (v - 1) / (r * tr - 1.0);
}

double StratumEfficiency(StratumTables& t, int v, int k, int s, int r, int*** design, double a,
                         double b, WorkPoll* poll) {
  double e = 0.0;
  if (t.treatmentForm) {
    TreatmentStratumEfficiency(v, k, s, r, design, t.C.rows(), &e, a, b, poll);
  } else {
    const int kr = k * r, all = (k + s) * r;
    ExactStratumEfficiency(v, k, s, r, t.M.rows(), &e, a, b, a != 0.0 ? 0 : kr, b != 0.0 ? all : kr, poll);
  }
  return e;
}

void ExactStratumEfficiencies(StratumTables& t, int v, int k, int s, int r, int*** design,
                              double out[3]) {
  out[0] = StratumEfficiency(t, v, k, s, r, design, 1.0, 1.0);
  out[1] = StratumEfficiency(t, v, k, s, r, design, 0.0, 1.0);
  out[2] = StratumEfficiency(t, v, k, s, r, design, 1.0, 0.0);
}

}  // namespace orv
