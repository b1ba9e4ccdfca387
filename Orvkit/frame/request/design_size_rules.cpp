/*
 * Works out by integer arithmetic which block sizes, replications and connected layouts a design's
 * sizes allow. The functions share no state, and the products that could outgrow an int are formed
 * in 64 bits.
 */
#include "frame/request/design_size_rules.h"

#include <cmath>
#include <cstdint>

namespace orv {

int CompareDoubles(double a, double b) {
  if (a < b) return -1;
  if (a > b) return 1;
  return 0;
}

std::vector<double> FeasibleUnitsPerBlock(int v, int L, int U, int rPrime) {
  std::vector<double> values;
  if (L < 1) return values;
  for (int d = 3; d < v / 2 + 1; ++d) {
    if (v % d != 0) continue;
    const int q = v / d;
    const long long t = static_cast<long long>(q) * rPrime;
    const long long n = t / (2LL * L);
    double s;
    long long m;
    long long unitsNeeded;
    // Whole s when 2L divides t, else a fraction kept only if the units match. For v = 18, L = 3,
    // U = 30, r' = 5, d = 6: t = 15, n = 2, s = 2.5 and 5 * 6 = 30 units.
    if (n * 2 * L == t) {
      s = static_cast<double>(n);
      m = n;
      unitsNeeded = 2 * n * d;
    } else {
      s = static_cast<double>(t) / (2.0 * L);
      m = n + 1;
      unitsNeeded = (2 * n + 1) * d;
    }
    if (m > 1 && s > 2.0 && unitsNeeded == U && q >= std::floor(s)) values.push_back(s);
  }
  return values;
}

bool ReplicatedBlockSizeRange(int v, int /*L*/, int U, int /*rPrime*/, double s, int* lo, int* hi) {
  const int i = static_cast<int>(s);
  const int j = static_cast<int>(2.0 * s);
  if (j < 1 || U / j == 0) return false;
  const int cMax = i + (2 * i != j ? 1 : 0);
  const int w = v / (U / j);
  bool found = false;
  for (int c = 2; c <= cMax; ++c) {
    // For s = 2.5, j is 5 and cMax is 3, but 3 exceeds j / 2 = 2 and is dropped. When nothing
    // passes, lo and hi stay untouched.
    if (c > j / 2 || c < j - w) continue;
    if (!found) *lo = c;
    *hi = c;
    found = true;
  }
  return found;
}

int CyclicReplicationFeasible(int v, int k, int r) {
  if (k < 1) return 0;
  if (r % k == 0) return 1;
  int e = r % k;
  for (int d = 2; d <= k; ++d) {
    if (v % d == 0 && k % d == 0) e %= k / d;
  }
  return e == 0 ? 1 : 0;
}

bool BlockDesignNeverConnected(int v, int k, int b) {
  return static_cast<int64_t>(b) * (static_cast<int64_t>(k) - 1) < static_cast<int64_t>(v) - 1;
}

bool RowColumnDesignNeverConnected(int v, int rows, int cols, int arrays) {
  return static_cast<int64_t>(arrays) * (static_cast<int64_t>(rows) - 1) *
             (static_cast<int64_t>(cols) - 1) <
         static_cast<int64_t>(v) - 1;
}

}  // namespace orv
