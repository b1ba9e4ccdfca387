#include "frame/numeric/linear_programme.h"

#include <cstddef>
#include <cstdint>
#include <vector>


namespace orv {

namespace {

struct Column {
  int64_t i, j;  // the row and column concurrence counts of the variable
  double cost;   // (i k + j c)^2
};

// det of the 3 x 3 matrix with columns (a.i, a.j, 1), (b.i, b.j, 1), (c.i, c.j, 1)
// where each column may be replaced by the right-hand side (bi, bj, bs).
int64_t Det3(int64_t a0, int64_t a1, int64_t a2, int64_t b0, int64_t b1,
             int64_t b2, int64_t c0, int64_t c1, int64_t c2) {
  return a0 * (b1 * c2 - c1 * b2) - b0 * (a1 * c2 - c1 * a2) +
         c0 * (a1 * b2 - b1 * a2);
}

bool SameSign(int64_t num, int64_t det) {
  return num == 0 || (num > 0) == (det > 0);
}

}  // namespace

RowColumnProgrammeResult SolveRowColumnProgramme(int v, int k, int c, int r) {
  RowColumnProgrammeResult result;
  const int64_t rhsI = int64_t{v} * r * (c - 1);
  const int64_t rhsJ = int64_t{v} * r * (k - 1);
  const int64_t rhsS = int64_t{v} * (v - 1);
  if (r < 1 || rhsS < 0) {
    // Only x[0][0] exists: feasible exactly when both count rows are zero.
    if (r == 0 && rhsI == 0 && rhsJ == 0 && rhsS >= 0) {
      result.feasible = true;
      result.z = 0.0;
    }
    return result;
  }

  // A failed allocation passes to the run window, which reports it.
  std::vector<Column> cols;
  cols.reserve(static_cast<std::size_t>(r + 1) * (r + 1));
  for (int i = 0; i <= r; ++i) {
    for (int j = 0; j <= r; ++j) {
      const double u = static_cast<double>(i) * k + static_cast<double>(j) * c;
      cols.push_back({i, j, u * u});
    }
  }

  const std::size_t n = cols.size();
  for (std::size_t p = 0; p < n; ++p) {
    const Column& a = cols[p];
    for (std::size_t q = p + 1; q < n; ++q) {
      const Column& b = cols[q];
      for (std::size_t s = q + 1; s < n; ++s) {
        const Column& e = cols[s];
        const int64_t det = Det3(a.i, a.j, 1, b.i, b.j, 1, e.i, e.j, 1);
        if (det == 0) continue;
        const int64_t na = Det3(rhsI, rhsJ, rhsS, b.i, b.j, 1, e.i, e.j, 1);
        if (!SameSign(na, det)) continue;
        const int64_t nb = Det3(a.i, a.j, 1, rhsI, rhsJ, rhsS, e.i, e.j, 1);
        if (!SameSign(nb, det)) continue;
        const int64_t ne = Det3(a.i, a.j, 1, b.i, b.j, 1, rhsI, rhsJ, rhsS);
        if (!SameSign(ne, det)) continue;
        const double z = (a.cost * static_cast<double>(na) +
                          b.cost * static_cast<double>(nb) +
                          e.cost * static_cast<double>(ne)) /
                         static_cast<double>(det);
        if (!result.feasible || z < result.z) {
          result.feasible = true;
          result.z = z;
        }
      }
    }
  }
  return result;
}

void SolveBoundedSimplex(int v, int k, int c, int r, int* finished, int* phase,
                         double* value) {
  const RowColumnProgrammeResult lp = SolveRowColumnProgramme(v, k, c, r);
  *finished = 1;
  *phase = lp.feasible ? 1 : 2;
  *value = lp.feasible ? -lp.z : 0.0;
}

}  // namespace orv
