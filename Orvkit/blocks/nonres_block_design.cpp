#include "blocks/nonres_block_design.h"

#include <algorithm>
#include <cmath>

#include "blocks/block_services.h"
#include "frame/count_services.h"
#include "frame/matrix_services.h"

namespace orv {
namespace {

// An update denominator this small means the new C + J is (nearly) singular.
constexpr double kDisconnecting = 0.01;

bool Qualifies(int** design, const BlockInterchange& m) {
  return m.block1 != m.block2 && design[m.pos1][m.block1] != design[m.pos2][m.block2];
}

void AdvanceWalk(int k, int b, BlockInterchange* m) {
  if (m->pos2 < k - 1) {
    m->pos2 += 1;
  } else if (m->pos1 < k - 1) {
    m->pos1 += 1;
    m->pos2 = m->pos1;
  } else if (m->block2 < b - 1) {
    m->block2 += 1;
    m->pos1 = m->pos2 = 0;
  } else if (m->block1 < b - 1) {
    m->block1 += 1;
    m->block2 = m->block1;
    m->pos1 = m->pos2 = 0;
  } else {
    m->pos1 = m->block1 = m->block2 = 0;
    m->pos2 = 1;
  }
}

// The treatments of blocks b1 and b2, each once.
void CollectSupport(int k, int b1, int b2, int** design, InterchangeWork* w) {
  for (int t : w->support) w->inSupport[t] = 0;
  w->support.clear();
  for (int blk : {b1, b2}) {
    for (int p = 0; p < k; ++p) {
      const int t = design[p][blk];
      if (!w->inSupport[t]) {
        w->inSupport[t] = 1;
        w->support.push_back(t);
      }
    }
  }
}

// Y := A z for the vector z on the support; A is symmetric, so its rows of
// the support treatments are summed.
void MultiplySupport(int v, double** A, const InterchangeWork& w, const std::vector<double>& z,
                     std::vector<double>* y) {
  y->assign(v, 0.0);
  double* out = y->data();
  for (size_t i = 0; i < w.support.size(); ++i) {
    const double* row = A[w.support[i]];
    const double f = z[i];
    for (int j = 0; j < v; ++j) out[j] += f * row[j];
  }
}

// What the forms z_a' A z_b need of a symmetric A: with z_a = h_a g +
// d1_a e_t1 + d2_a e_t2, they follow from g'Ag, (Ag)_t1, (Ag)_t2 and the
// entries of A at t1 and t2, one pass over the support.
struct SupportProducts {
  double gAg = 0.0, Ag1 = 0.0, Ag2 = 0.0, A11 = 0.0, A12 = 0.0, A22 = 0.0;
};

void SupportProductsOf(const RowPointerTable<double>& M, const RowPointerTable<double>& Q,
                       InterchangeWork* w, SupportProducts* m, SupportProducts* q) {
  const std::vector<int>& S = w->support;
  const double* g = w->g.data();
  const size_t n = S.size();
  // u = A g on the support, a column of the symmetric A at a time, so the
  // sums of different rows do not wait on each other.
  w->Mg.assign(n, 0.0);
  w->Qg.assign(n, 0.0);
  double* um = w->Mg.data();
  double* uq = w->Qg.data();
  for (size_t j = 0; j < n; ++j) {
    const double* columnM = M[S[j]];
    const double* columnQ = Q[S[j]];
    const double gj = g[j];
    for (size_t i = 0; i < n; ++i) {
      um[i] += columnM[S[i]] * gj;
      uq[i] += columnQ[S[i]] * gj;
    }
  }
  const int t1 = w->change.t1, t2 = w->change.t2;
  for (size_t i = 0; i < n; ++i) {
    m->gAg += g[i] * um[i];
    q->gAg += g[i] * uq[i];
    if (S[i] == t1) {
      m->Ag1 = um[i];
      q->Ag1 = uq[i];
    } else if (S[i] == t2) {
      m->Ag2 = um[i];
      q->Ag2 = uq[i];
    }
  }
  m->A11 = M[t1][t1];
  m->A12 = M[t1][t2];
  m->A22 = M[t2][t2];
  q->A11 = Q[t1][t1];
  q->A12 = Q[t1][t2];
  q->A22 = Q[t2][t2];
}

// F[a][b] := z_a' A z_b for the vectors used.
void Forms(const InterchangeWork& w, const SupportProducts& p, double F[2][2]) {
  for (int a = 0; a < w.rank; ++a) {
    for (int b = a; b < w.rank; ++b) {
      F[a][b] = w.h[a] * w.h[b] * p.gAg + w.h[a] * (w.d1[b] * p.Ag1 + w.d2[b] * p.Ag2) +
                w.h[b] * (w.d1[a] * p.Ag1 + w.d2[a] * p.Ag2) + w.d1[a] * w.d1[b] * p.A11 +
                (w.d1[a] * w.d2[b] + w.d2[a] * w.d1[b]) * p.A12 + w.d2[a] * w.d2[b] * p.A22;
      F[b][a] = F[a][b];
    }
  }
}

// M := M + sum_ab C_ab X_a X_b' over the upper triangle, mirrored (X_a, a <
// count, are v-vectors; C symmetric count x count).
void SymmetricUpdate(int v, int count, const std::vector<double>* const X[],
                     const double C[4][4], double** M) {
  double coefficient[4];
  for (int i = 0; i < v; ++i) {
    for (int b = 0; b < count; ++b) {
      coefficient[b] = 0.0;
      for (int a = 0; a < count; ++a) coefficient[b] += C[a][b] * (*X[a])[i];
    }
    double* row = M[i];
    for (int b = 0; b < count; ++b) {
      const double c = coefficient[b];
      const double* x = X[b]->data();
      for (int j = i; j < v; ++j) row[j] += c * x[j];
    }
  }
  for (int i = 0; i < v; ++i) {
    for (int j = i + 1; j < v; ++j) M[j][i] = M[i][j];
  }
}

}  // namespace

void InterchangeTreatments(int k, int b, int** design, int** groupLayout, bool systematic,
                           BlockInterchange* move) {
  BlockInterchange& m = *move;
  if (systematic) {
    do {
      AdvanceWalk(k, b, &m);
    } while (!Qualifies(design, m));
  } else {
    m.pos1 = RandomIndex(k);
    m.block1 = RandomIndex(b);
    do {
      m.pos2 = RandomIndex(k);
      m.block2 = RandomIndex(b);
    } while (!Qualifies(design, m));
  }
  m.t1 = design[m.pos1][m.block1];
  m.t2 = design[m.pos2][m.block2];
  m.g1 = groupLayout ? groupLayout[m.pos1][m.block1] : 0;
  m.g2 = groupLayout ? groupLayout[m.pos2][m.block2] : 0;
}

void ApplyInterchange(const BlockInterchange& m, int** design, int** groupLayout, double** N) {
  design[m.pos2][m.block2] = m.t1;
  design[m.pos1][m.block1] = m.t2;
  N[m.t1][m.block1] -= 1.0;
  N[m.t2][m.block2] -= 1.0;
  N[m.t1][m.block2] += 1.0;
  N[m.t2][m.block1] += 1.0;
  if (groupLayout) {
    groupLayout[m.pos2][m.block2] = m.g1;
    groupLayout[m.pos1][m.block1] = m.g2;
  }
}

void BlockInverse::Refresh(int v) {
  IndexedProduct(M.get(), M.get(), Q.get(), v, v, v);
  trace = 0.0;
  for (int i = 0; i < v; ++i) trace += M[i][i];
}

InterchangeWork::InterchangeWork(int v) : inSupport(v, 0) {}

bool EvaluateInterchange(int v, int k, int r, const BlockInterchange& move, int** design,
                         double** N, const BlockInverse& inverse, InterchangeWork* work,
                         double* value) {
  InterchangeWork& w = *work;
  w.rank = 0;
  if (move.block1 == move.block2) return false;
  CollectSupport(k, move.block1, move.block2, design, &w);
  ExchangeChange& c = w.change;
  ExchangeChangeOnSupport(k, move.pos1, move.pos2, move.block1, move.block2, design, N,
                          w.support, &w.g, &c);
  if (c.count == 0) return false;

  // The vectors used, column 0 first: z = h g with the ends at t1 and t2,
  // z = h g + d1 e_t1 + d2 e_t2.
  const size_t n = w.support.size();
  double g1 = 0.0, g2 = 0.0;
  for (size_t i = 0; i < n; ++i) {
    if (w.support[i] == c.t1) g1 = w.g[i];
    if (w.support[i] == c.t2) g2 = w.g[i];
  }
  for (int e = 0; e < 2; ++e) {
    if (c.h[e] == 0.0) continue;
    w.h[w.rank] = c.h[e];
    w.d1[w.rank] = c.end1[e] - c.h[e] * g1;
    w.d2[w.rank] = c.end2[e] - c.h[e] * g2;
    w.lambda[w.rank] = c.a[e];
    w.rank += 1;
  }

  SupportProducts pm, pq;
  SupportProductsOf(inverse.M, inverse.Q, &w, &pm, &pq);
  double F[2][2];
  Forms(w, pm, F);
  Forms(w, pq, w.G);
  double quadratic = 0.0;  // trace(Y W Y') = sum_ab W_ab z_a' Q z_b
  if (w.rank == 2) {
    const double a = 1.0 / w.lambda[0] - F[0][0];
    const double d = 1.0 / w.lambda[1] - F[1][1];
    const double off = -F[0][1];
    const double det = a * d - off * off;
    if (std::fabs(det) <= kDisconnecting) {
      w.rank = 0;
      return false;
    }
    w.W[0][0] = d / det;
    w.W[1][1] = a / det;
    w.W[0][1] = w.W[1][0] = -off / det;
    quadratic = w.W[0][0] * w.G[0][0] + 2.0 * w.W[0][1] * w.G[0][1] + w.W[1][1] * w.G[1][1];
  } else {
    const double s = 1.0 / w.lambda[0] - F[0][0];
    if (std::fabs(s) <= kDisconnecting) {
      w.rank = 0;
      return false;
    }
    w.W[0][0] = 1.0 / s;
    w.W[0][1] = w.W[1][0] = w.W[1][1] = 0.0;
    quadratic = w.W[0][0] * w.G[0][0];
  }
  *value = r * (-1.0 / v + quadratic + inverse.trace);
  return true;
}

void UpdateInverse(int v, InterchangeWork* work, BlockInverse* inverse) {
  InterchangeWork& w = *work;
  const int n = w.rank;
  if (n == 0) return;
  for (int a = 0; a < n; ++a) {
    std::vector<double>& z = w.z[a];
    z.resize(w.support.size());
    for (size_t i = 0; i < z.size(); ++i) {
      const int t = w.support[i];
      z[i] = w.h[a] * w.g[i] + (t == w.change.t1 ? w.d1[a] : 0.0) +
             (t == w.change.t2 ? w.d2[a] : 0.0);
    }
    MultiplySupport(v, inverse->M.get(), w, w.z[a], &w.Y[a]);
    MultiplySupport(v, inverse->Q.get(), w, w.z[a], &w.P[a]);
  }
  // Q' = Q + P W Y' + Y W P' + Y (W G W) Y', with the old M and Q.
  double WGW[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b)
      for (int c = 0; c < n; ++c)
        for (int d = 0; d < n; ++d) WGW[a][b] += w.W[a][c] * w.G[c][d] * w.W[d][b];
  const std::vector<double>* YP[4] = {&w.Y[0], &w.Y[1], &w.P[0], &w.P[1]};
  double C[4][4] = {};
  const std::vector<double>* X[4] = {nullptr, nullptr, nullptr, nullptr};
  int count = 0;
  for (int a = 0; a < n; ++a) X[count++] = YP[a];
  for (int a = 0; a < n; ++a) X[count++] = YP[2 + a];
  for (int a = 0; a < n; ++a) {
    for (int b = 0; b < n; ++b) {
      C[a][b] = WGW[a][b];          // Y (W G W) Y'
      C[a][n + b] = w.W[a][b];      // Y W P'
      C[n + a][b] = w.W[a][b];      // P W Y'
    }
  }
  SymmetricUpdate(v, count, X, C, inverse->Q.get());
  double CM[4][4] = {};
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) CM[a][b] = w.W[a][b];
  SymmetricUpdate(v, n, X, CM, inverse->M.get());
  inverse->trace = 0.0;
  for (int i = 0; i < v; ++i) inverse->trace += inverse->M[i][i];
}

}  // namespace orv
