/*
 * Lays out resolvable designs, forms their information matrices and describes single plot
 * interchanges for a search. The sizes fix the tables, a start layout fills the unequal case, and
 * a builder forms the treatment or block side matrix, or the block side inverse directly. A walk
 * or a random draw then picks two plots, and the change functions turn that pair into sparse
 * vectors, products or quadratic forms for a rank-two update. Callers own the tables, and the
 * change functions must read them as they stand before the swap.
 */
#include "blocks/resolvable_design.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/numeric/count_services.h"
#include "frame/numeric/matrix_services.h"
#include "frame/numeric/count_services.h"
#include "platform/runtime_random.h"

namespace orv {

// k must not be zero. v = 10, k = 4 gives b = 3 and P = 12, two codes more than there are
// treatments; v = 12, k = 4 gives the same b and P with none to spare.
ResolvableSizes ResolvableSizesOf(int v, int k, int r) {
  ResolvableSizes s;
  s.v = v;
  s.k = k;
  s.r = r;
  s.unequal = v % k != 0;
  s.b = s.unequal ? v / k + 1 : v / k;
  s.P = s.b * k;
  return s;
}

int64_t InterchangeCount(const ResolvableSizes& s) {
  // Widened first so that the products are formed in 64 bits. One of two neighbouring numbers is
  // even, so the halving is exact: k = 3, b = 4, r = 2 gives 2 * 132 / 2 = 132.
  const int64_t plots = static_cast<int64_t>(s.k) * s.b;
  return s.r * (plots * (plots - 1)) / 2;
}

int UnequalBlockSizes(int v, int b, int r, int** blockSizes, int*** design) {
  const int full = v / b + 1;
  // Between 1 and b blocks are short. v = 10, b = 3 gives full = 4 and two short blocks; if b
  // divides v, as in v = 9, b = 3, all three are short and the function returns 3.
  const int nshort = full * b - v;
  for (int i = 0; i < r; ++i) {
    for (int j = 0; j < b; ++j) blockSizes[i][j] = full;
    // The short blocks shift by one place per replicate: v = 10, b = 3 gives sizes 3 3 4, then 4 3
    // 3, then 3 4 3.
    for (int j = 0; j < nshort; ++j) blockSizes[i][(i + j) % b] = full - 1;
  }
  // Replicate 0 is enough, because the shift only reorders the same sizes.
  int kmax = 0;
  for (int j = 0; j < b; ++j) kmax = std::max(kmax, blockSizes[0][j]);

  std::vector<int> perm(static_cast<size_t>(v));
  for (int t = 0; t < v; ++t) perm[t] = t;
  RandomPermutation(v, perm.data());
  for (int i = 0; i < r; ++i) {
    int next = 0;
    for (int j = 0; j < b; ++j)
      for (int p = 0; p < blockSizes[i][j]; ++p) design[i][p][j] = perm[next++];
    // Filler codes restart at v in each replicate. In the example, replicate 1 puts 10 in block 1
    // and 11 in block 2.
    int filler = v;
    for (int step = 0; step < b; ++step) {
      const int j = (i + step) % b;
      for (int p = blockSizes[i][j]; p < kmax; ++p) design[i][p][j] = filler++;
    }
  }
  return kmax;
}

void BuildTreatmentBlockTable(int v, int k, int b, int r, int*** design, int** table) {
  for (int i = 0; i < r; ++i)
    for (int p = 0; p < k; ++p)
      for (int j = 0; j < b; ++j) {
        const int t = design[i][p][j];
        if (t >= 0 && t < v) table[t][i] = i * b + j;
      }
}

void BuildTreatmentInformationMatrix(int v, int b, int r, int** blockSizes, int*** design,
                                     double** M) {
  for (int t = 0; t < v; ++t)
    for (int u = 0; u < v; ++u) M[t][u] = 0.0;
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < b; ++j) {
      const int s = blockSizes[i][j];
      // Only the first s positions are read, since a filler code behind them would index outside
      // M.
      for (int p = 0; p < s; ++p)
        for (int q = 0; q < s; ++q) M[design[i][p][j]][design[i][q][j]] += 1.0 / s;
    }
  // Each row of C sums to zero, so C alone is singular; adding 1 everywhere removes that null
  // direction. With r = 2 and blocks of 3 the diagonal has collected 2/3 and becomes 2 - 2/3 + 1 =
  // 7/3.
  for (int t = 0; t < v; ++t)
    for (int u = 0; u < v; ++u) M[t][u] = (t == u ? r - M[t][u] : -M[t][u]) + 1.0;
}

void BuildBlockInformationMatrix(int v, int k, int b, int r, int*** design, double** M) {
  const int n = b * r;
  OwnedRows<int> table(v, r);
  BuildTreatmentBlockTable(v, k, b, r, design, table.rows());
  // (N'N)[x][y]: treatments shared by blocks x and y; each treatment lies in
  // one block of every replicate.
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y) M[x][y] = 0.0;
  for (int t = 0; t < v; ++t)
    for (int i = 0; i < r; ++i)
      for (int i2 = 0; i2 < r; ++i2) M[table[t][i]][table[t][i2]] += 1.0;
  // With k = 3, r = 2 the diagonal becomes 3 - 3/2 + 1 = 5/2, two blocks sharing one treatment get
  // 1/2, and two blocks of one replicate, which share none, get 1.
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y) M[x][y] = (x == y ? k : 0.0) - M[x][y] / r + 1.0;
}

// This is the Woodbury identity on D - N'N / r. For 4 treatments in blocks of 2 with 1001
// replicates it inverts a 4 x 4 matrix to obtain an A of size 2002.
int BlockSideInverseThroughTreatments(int v, int k, int b, int r, int*** design, double** A,
                                      WorkPoll* poll) {
  const int n = b * r;
  const double kn = static_cast<double>(k) + n;
  // T from the concurrences, counted block by block.
  OwnedRows<double> T(v, v);
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < b; ++j)
      for (int p = 0; p < k; ++p)
        for (int q = 0; q < k; ++q) T[design[i][p][j]][design[i][q][j]] += 1.0;
  const double c = static_cast<double>(r) * r / (k * kn);
  for (int s = 0; s < v; ++s)
    for (int t = 0; t < v; ++t) T[s][t] = (s == t ? r : 0.0) - T[s][t] / k + c;
  // T holds its own inverse from here on. A nonzero result is passed on before A is written.
  const int inverted = InformationInverse(v, T.rows(), nullptr, poll);
  if (inverted != 0) return inverted;

  // Z = Y T^-1 (n x v): row x the rows of T^-1 of the treatments of block x,
  // less r / (k + n) times the column sums, over k.
  std::vector<double> columnSums(static_cast<size_t>(v), 0.0);
  for (int s = 0; s < v; ++s)
    for (int t = 0; t < v; ++t) columnSums[t] += T[s][t];
  // Each treatment lies in r blocks, so the J part of D^-1 reduces to this factor times a plain
  // sum, taken once instead of once per block.
  const double shift = r / kn;
  OwnedRows<double> Z(n, v);
  std::vector<double> zSums(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < b; ++j) {
      const int x = i * b + j;
      double* z = Z[x];
      for (int p = 0; p < k; ++p) {
        const double* row = T[design[i][p][j]];
        for (int t = 0; t < v; ++t) z[t] += row[t];
      }
      double sum = 0.0;
      for (int t = 0; t < v; ++t) {
        z[t] = (z[t] - shift * columnSums[t]) / k;
        sum += z[t];
      }
      zSums[x] = sum;
      if (!ChargeWork(poll, static_cast<int64_t>(k + 2) * v)) return kInverseInterrupted;
    }

  // A[x][y] = D^-1[x][y] + (sum of Z[x] over the treatments of block y
  // - r / (k + n) sum of Z[x]) / k.
  const double offDiagonal = -1.0 / (k * kn);
  for (int x = 0; x < n; ++x) {
    const double* z = Z[x];
    double* a = A[x];
    for (int i = 0; i < r; ++i)
      for (int j = 0; j < b; ++j) {
        double sum = 0.0;
        for (int p = 0; p < k; ++p) sum += z[design[i][p][j]];
        a[i * b + j] = offDiagonal + (sum - shift * zSums[x]) / k;
      }
    // The diagonal of D^-1 is 1 / k - 1 / (k (k + n)), and offDiagonal has already supplied the
    // second part.
    a[x] += 1.0 / k;
    if (!ChargeWork(poll, static_cast<int64_t>(k + 1) * n)) return kInverseInterrupted;
  }
  return 0;
}

namespace {

// Each step points a node at its grandparent, which keeps the chains short although sets are
// joined without regard to size.
int Root(std::vector<int>& parent, int x) {
  while (parent[x] != x) x = parent[x] = parent[parent[x]];
  return x;
}

}  // namespace

bool DesignConnected(int v, int k, int b, int r, int*** design) {
  // The treatments of each block joined in one union-find.
  std::vector<int> parent(static_cast<size_t>(v));
  for (size_t x = 0; x < parent.size(); ++x) parent[x] = static_cast<int>(x);
  // Drops by one whenever two separate sets meet. Blocks {0,1,2} and {3,4,5} repeated in every
  // replicate leave 6 - 4 = 2, not connected; one block {0,1,3} brings it to 1.
  int components = v;
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < b; ++j) {
      int first = -1;
      for (int p = 0; p < k; ++p) {
        const int t = design[i][p][j];
        if (t < 0 || t >= v) continue;
        if (first < 0) {
          first = t;
          continue;
        }
        const int a = Root(parent, first), c = Root(parent, t);
        if (a != c) {
          parent[a] = c;
          --components;
        }
      }
    }
  return components == 1;
}

// Needs b of at least 2, because the loop ends only on two different blocks.
void StepEqualBlockWalk(int k, int b, int r, PlotExchange* m) {
  do {
    if (m->line2 < k - 1) {
      ++m->line2;
    } else if (m->line1 < k - 1) {
      ++m->line1;
      // For k = 3 a block pair yields (0,0), (0,1), (0,2), (1,1), (1,2), (2,2).
      m->line2 = m->line1;
    } else if (m->place2 < b - 1) {
      ++m->place2;
      m->line1 = m->line2 = 0;
    } else if (m->place1 < b - 1) {
      ++m->place1;
      // Equal places are stepped through inside the loop and not returned, until place2 moves on.
      m->place2 = m->place1;
      m->line1 = m->line2 = 0;
    } else if (m->rep < r - 1) {
      ++m->rep;
      m->place1 = m->place2 = m->line1 = m->line2 = 0;
    } else {
      *m = PlotExchange{};
    }
  } while (m->place1 == m->place2);
}

void DrawEqualBlockMove(int k, int b, int r, PlotExchange* m) {
  // The order of the draws decides which design a seed leads to, so reordering them changes the
  // results.
  m->rep = Rand() % r;
  m->line1 = Rand() % k;
  m->place1 = Rand() % b;
  m->line2 = Rand() % k;
  do {
    m->place2 = Rand() % b;
  } while (m->place2 == m->place1);
}

void StepUnequalBlockWalk(int b, int r, int** blockSizes, PlotExchange* m) {
  do {
    // Read again on each pass, since the last one may have entered a replicate whose short blocks
    // lie elsewhere.
    const int* sizes = blockSizes[m->rep];
    if (m->line2 < sizes[m->place2] - 1) {
      ++m->line2;
    } else if (m->line1 < sizes[m->place1] - 1) {
      ++m->line1;
      m->line2 = 0;
    } else if (m->place2 < b - 1) {
      ++m->place2;
      m->line1 = m->line2 = 0;
    } else if (m->place1 < b - 2) {
      // Stopping at b - 2 leaves room for place2 = place1 + 1.
      ++m->place1;
      m->place2 = m->place1 + 1;
      m->line1 = m->line2 = 0;
    } else {
      m->rep = (m->rep + 1) % r;
      m->place1 = 0;
      m->place2 = 1;
      m->line1 = m->line2 = 0;
    }
  } while (m->place1 == m->place2);
}

void DrawUnequalBlockMove(int b, int r, int** blockSizes, PlotExchange* m) {
  m->rep = Rand() % r;
  m->place1 = Rand() % b;
  m->line1 = Rand() % blockSizes[m->rep][m->place1];
  do {
    m->place2 = Rand() % b;
    // Redrawn together with place2, whose size sets the range.
    m->line2 = Rand() % blockSizes[m->rep][m->place2];
  } while (m->place2 == m->place1);
}

bool BlockSideChange(int r, int rep, int t1, int t2, int** table, ChangeVector* w1,
                     ChangeVector* w2, double* d1, double* d2) {
  if (r < 2) return false;
  const double h = 2.0 * std::sqrt(static_cast<double>(r - 1));
  const int B1 = table[t1][rep], B2 = table[t2][rep];
  w1->clear();
  w2->clear();
  for (ChangeVector* w : {w1, w2}) {
    const double sign = w == w1 ? 0.5 : -0.5;
    w->push_back({B1, sign});
    w->push_back({B2, -sign});
    for (int i = 0; i < r; ++i) {
      if (i == rep) continue;
      // If t1 and t2 share a block in replicate i, both terms carry the same index and cancel, so
      // users of the vector must add repeated indices. For r = 5, h = 4 and the terms are 1/4 and
      // -1/4.
      w->push_back({table[t2][i], 1.0 / h});
      w->push_back({table[t1][i], -1.0 / h});
    }
  }
  *d1 = -h / r;
  *d2 = h / r;
  return true;
}

void BlockSideChangeVectors(int n, double** A, int r, int rep, int t1, int t2, int** table,
                            RankTwoUpdate* u) {
  // Needs r of at least 2, as h divides below.
  const double h = 2.0 * std::sqrt(static_cast<double>(r - 1));
  u->z1.resize(static_cast<size_t>(n));
  u->z2.resize(static_cast<size_t>(n));
  double* z1 = u->z1.data();
  double* z2 = u->z2.data();
  const double* a1 = A[table[t1][rep]];
  const double* a2 = A[table[t2][rep]];
  // S / h first, in z2.
  for (int i = 0; i < n; ++i) z2[i] = 0.0;
  for (int i2 = 0; i2 < r; ++i2) {
    if (i2 == rep) continue;
    const double* plus = A[table[t2][i2]];
    const double* minus = A[table[t1][i2]];
    for (int i = 0; i < n; ++i) z2[i] += plus[i] - minus[i];
  }
  for (int i = 0; i < n; ++i) {
    const double d = (a1[i] - a2[i]) / 2.0;
    const double s = z2[i] / h;
    // z2 still holds the raw sum S, so d and s are taken from it before either result is stored.
    z1[i] = d + s;
    z2[i] = s - d;
  }
}

bool BlockSideCoupledChange(int r, int rep, int t1, int t2, int** table, ChangeVector* v1,
                            ChangeVector* v2) {
  if (r < 2) return false;
  v1->assign({{table[t1][rep], 1.0}, {table[t2][rep], -1.0}});
  v2->clear();
  for (int i = 0; i < r; ++i) {
    if (i == rep) continue;
    v2->push_back({table[t2][i], 1.0});
    v2->push_back({table[t1][i], -1.0});
  }
  return true;
}

// The cost depends on r and not on n: with r = 3 each matrix is read at 3 + 8 + 16 = 27 entries.
// Symmetry supplies the mirrored terms.
void BlockSideCoupledForms(double** A, double** B, int r, int rep, int t1, int t2, int** table,
                           double FA[2][2], double FB[2][2]) {
  const int B1 = table[t1][rep], B2 = table[t2][rep];
  const double* a1 = A[B1];
  const double* a2 = A[B2];
  const double* b1 = B[B1];
  const double* b2 = B[B2];
  // v1' X v1, v1' X v2 and v2' X v2 for X = A and B.
  double a11 = a1[B1] - 2.0 * a1[B2] + a2[B2], b11 = b1[B1] - 2.0 * b1[B2] + b2[B2];
  double a12 = 0.0, b12 = 0.0, a22 = 0.0, b22 = 0.0;
  for (int i = 0; i < r; ++i) {
    if (i == rep) continue;
    const int P = table[t2][i], Q = table[t1][i];
    a12 += (a1[P] - a1[Q]) - (a2[P] - a2[Q]);
    b12 += (b1[P] - b1[Q]) - (b2[P] - b2[Q]);
    const double* ap = A[P];
    const double* aq = A[Q];
    const double* bp = B[P];
    const double* bq = B[Q];
    for (int j = 0; j < r; ++j) {
      if (j == rep) continue;
      const int P2 = table[t2][j], Q2 = table[t1][j];
      a22 += (ap[P2] - ap[Q2]) - (aq[P2] - aq[Q2]);
      b22 += (bp[P2] - bp[Q2]) - (bq[P2] - bq[Q2]);
    }
  }
  FA[0][0] = a11;
  FA[0][1] = FA[1][0] = a12;
  FA[1][1] = a22;
  FB[0][0] = b11;
  FB[0][1] = FB[1][0] = b12;
  FB[1][1] = b22;
}

bool TreatmentSideChange(int*** design, int** blockSizes, const PlotExchange& m, ChangeVector* w1,
                         ChangeVector* w2, double* d1, double* d2) {
  const int s1 = blockSizes[m.rep][m.place1], s2 = blockSizes[m.rep][m.place2];
  const double a = 1.0 / s1 - 1.0 / s2;
  // For s1 = 4, s2 = 3, a = -1/12 and h = sqrt(0.375 + 0.0069 + 0.4444), about 0.909, so g is
  // about 0.454. Equal sizes give a = 0 and g = 1/2.
  const double h = std::sqrt(2.0 * (s1 - 1) / (static_cast<double>(s1) * s1) + a * a +
                             2.0 * (s2 - 1) / (static_cast<double>(s2) * s2));
  if (h <= 1e-7) return false;
  const double g = 0.5 + a / (2.0 * h);
  const int t1 = design[m.rep][m.line1][m.place1], t2 = design[m.rep][m.line2][m.place2];
  w1->clear();
  w2->clear();
  w1->push_back({t1, g});
  w1->push_back({t2, -(1.0 - g)});
  w2->push_back({t2, g});
  w2->push_back({t1, -(1.0 - g)});
  // The plots that stay put enter both vectors with the same weight; only t1 and t2 trade roles
  // between w1 and w2.
  for (int p = 0; p < s1; ++p) {
    if (p == m.line1) continue;
    const ChangeTerm term{design[m.rep][p][m.place1], 1.0 / (s1 * h)};
    w1->push_back(term);
    w2->push_back(term);
  }
  for (int p = 0; p < s2; ++p) {
    if (p == m.line2) continue;
    const ChangeTerm term{design[m.rep][p][m.place2], -1.0 / (s2 * h)};
    w1->push_back(term);
    w2->push_back(term);
  }
  *d1 = h;
  *d2 = -h;
  return true;
}

}  // namespace orv
