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

// The products of A for the move (R = A N, B = N' A N): w'Aw from B,
// (Aw)_t = R[t][b2] - R[t][b1], and g = c w + y (e_t1 - e_t2), c = 1/k.
void SupportProductsOf(const OwnedRows<double>& A, const OwnedRows<double>& R,
                       const OwnedRows<double>& B, const BlockInterchange& move, int k,
                       const ExchangeChange& change, double y, SupportProducts* p) {
  const int b1 = move.block1, b2 = move.block2, t1 = change.t1, t2 = change.t2;
  const double c = 1.0 / k;
  const double wAw = B[b2][b2] - 2.0 * B[b1][b2] + B[b1][b1];
  const double Aw1 = R[t1][b2] - R[t1][b1], Aw2 = R[t2][b2] - R[t2][b1];
  p->A11 = A[t1][t1];
  p->A12 = A[t1][t2];
  p->A22 = A[t2][t2];
  p->gAg = c * c * wAw + 2.0 * c * y * (Aw1 - Aw2) + y * y * (p->A11 - 2.0 * p->A12 + p->A22);
  p->Ag1 = c * Aw1 + y * (p->A11 - p->A12);
  p->Ag2 = c * Aw2 + y * (p->A12 - p->A22);
}

// B[i][j] := sum over the plots of block i of R[treatment][j] (B = N' R).
void BlockTransposeProducts(int k, int b, int** design, const OwnedRows<double>& R,
                            OwnedRows<double>* B) {
  for (int i = 0; i < b; ++i) {
    double* out = (*B)[i];
    std::fill_n(out, b, 0.0);
    for (int p = 0; p < k; ++p) {
      const double* row = R[design[p][i]];
      for (int j = 0; j < b; ++j) out[j] += row[j];
    }
  }
}

// out[i][j] += sum_{a < count} left[a][i] right[a][j] (count <= 4), for j
// from i (upper) or 0 to cols - 1; one pass over each row.
void AddOuterProducts(int rows, int cols, bool upper, int count, const double* const left[],
                      const double* const right[], double** out) {
  const double* r[4];
  for (int a = 0; a < 4; ++a) r[a] = right[a < count ? a : 0];
  for (int i = 0; i < rows; ++i) {
    double l[4] = {0.0, 0.0, 0.0, 0.0};
    for (int a = 0; a < count; ++a) l[a] = left[a][i];
    double* row = out[i];
    const int j0 = upper ? i : 0;
    switch (count) {
      case 1:
        for (int j = j0; j < cols; ++j) row[j] += l[0] * r[0][j];
        break;
      case 2:
        for (int j = j0; j < cols; ++j) row[j] += l[0] * r[0][j] + l[1] * r[1][j];
        break;
      default:
        for (int j = j0; j < cols; ++j) {
          row[j] += (l[0] * r[0][j] + l[1] * r[1][j]) + (l[2] * r[2][j] + l[3] * r[3][j]);
        }
        break;
    }
  }
}

// M[j][i] := M[i][j] for i < j, tile by tile so the columns written stay in
// the cache.
void MirrorUpperTriangle(int v, double** M) {
  constexpr int kTile = 32;
  for (int ib = 0; ib < v; ib += kTile) {
    const int iEnd = std::min(ib + kTile, v);
    for (int jb = ib; jb < v; jb += kTile) {
      const int jEnd = std::min(jb + kTile, v);
      for (int i = ib; i < iEnd; ++i) {
        const double* row = M[i];
        for (int j = std::max(jb, i + 1); j < jEnd; ++j) M[j][i] = row[j];
      }
    }
  }
}

// M := M + sum_ab C_ab X_a X_b' over the upper triangle, mirrored (X_a, a <
// count, are v-vectors; C symmetric count x count).
void SymmetricUpdate(int v, int count, const std::vector<double>* const X[],
                     const double C[4][4], double** M) {
  std::vector<double> coefficients(static_cast<size_t>(count) * v, 0.0);
  const double* left[4] = {nullptr, nullptr, nullptr, nullptr};
  const double* right[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int b = 0; b < count; ++b) {
    double* out = coefficients.data() + static_cast<size_t>(b) * v;
    for (int a = 0; a < count; ++a) {
      const double c = C[a][b];
      const double* x = X[a]->data();
      for (int i = 0; i < v; ++i) out[i] += c * x[i];
    }
    left[b] = out;
    right[b] = X[b]->data();
  }
  AddOuterProducts(v, v, true, count, left, right, M);
  MirrorUpperTriangle(v, M);
}

// R[t][j] := sum over the plots of block j of A[t][treatment].
void BlockProducts(int v, int k, int b, int** design, const OwnedRows<double>& A,
                   OwnedRows<double>* R) {
  for (int t = 0; t < v; ++t) {
    const double* row = A[t];
    double* out = (*R)[t];
    for (int j = 0; j < b; ++j) {
      double sum = 0.0;
      for (int p = 0; p < k; ++p) sum += row[design[p][j]];
      out[j] = sum;
    }
  }
}

// R = A N after A gained sum_ab C_ab X_a X_b' (A' below) and before N gains
// d f' (d = e_t1 - e_t2, f = e_b2 - e_b1): A' N' = A N + X C (X' N) + A' d f'.
// With U = X' N, rd = R' row t1 - R' row t2 (R' = A' N') and
// s = d' A' d, N'' A' N' = N' A N + U' C U + rd f' + f rd' - s f f'.
void UpdateBlockProducts(int v, int k, int b, int** design, int count,
                         const std::vector<double>* const X[], const double C[4][4],
                         const InterchangeWork& w, const OwnedRows<double>& updated,
                         OwnedRows<double>* R, OwnedRows<double>* B) {
  std::vector<double> sums(static_cast<size_t>(count) * b, 0.0), coef(sums.size(), 0.0);
  for (int a = 0; a < count; ++a) {
    const double* x = X[a]->data();
    for (int j = 0; j < b; ++j) {
      double sum = 0.0;
      for (int p = 0; p < k; ++p) sum += x[design[p][j]];
      sums[a * b + j] = sum;
    }
  }
  for (int a = 0; a < count; ++a)
    for (int c = 0; c < count; ++c)
      for (int j = 0; j < b; ++j) coef[a * b + j] += C[a][c] * sums[c * b + j];
  const double* xs[4] = {nullptr, nullptr, nullptr, nullptr};
  const double* us[4] = {nullptr, nullptr, nullptr, nullptr};
  const double* cus[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int a = 0; a < count; ++a) {
    xs[a] = X[a]->data();
    us[a] = sums.data() + a * b;
    cus[a] = coef.data() + a * b;
  }
  // R += X (C U).
  AddOuterProducts(v, b, false, count, xs, cus, R->rows());
  const int t1 = w.change.t1, t2 = w.change.t2, b1 = w.block1, b2 = w.block2;
  const double* row1 = updated[t1];
  const double* row2 = updated[t2];
  for (int t = 0; t < v; ++t) {
    const double d = row1[t] - row2[t];
    (*R)[t][b2] += d;
    (*R)[t][b1] -= d;
  }
  // B += U' (C U).
  AddOuterProducts(b, b, false, count, us, cus, B->rows());
  const double* r1 = (*R)[t1];
  const double* r2 = (*R)[t2];
  const double s = row1[t1] - 2.0 * row1[t2] + row2[t2];
  for (int j = 0; j < b; ++j) {
    const double rd = r1[j] - r2[j];
    (*B)[b2][j] += rd;
    (*B)[b1][j] -= rd;
    (*B)[j][b2] += rd;
    (*B)[j][b1] -= rd;
  }
  (*B)[b2][b2] -= s;
  (*B)[b1][b1] -= s;
  (*B)[b1][b2] += s;
  (*B)[b2][b1] += s;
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


}  // namespace

void AdvanceBlockWalk(int k, int b, BlockInterchange* m) {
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

void InterchangeTreatments(int k, int b, int** design, int** groupLayout, bool systematic,
                           BlockInterchange* move) {
  BlockInterchange& m = *move;
  if (systematic) {
    do {
      AdvanceBlockWalk(k, b, &m);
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
  ExchangeIncidences(m.t1, m.block1, m.t2, m.block2, N);
  if (groupLayout) {
    groupLayout[m.pos2][m.block2] = m.g1;
    groupLayout[m.pos1][m.block1] = m.g2;
  }
}

void BlockInverse::Refresh(int v, int k, int b, int** design) {
  IndexedProduct(M.rows(), M.rows(), Q.rows(), v, v, v);
  BlockProducts(v, k, b, design, M, &MN);
  BlockProducts(v, k, b, design, Q, &QN);
  BlockTransposeProducts(k, b, design, MN, &NMN);
  BlockTransposeProducts(k, b, design, QN, &NQN);
  OwnedRows<double> incidence(v, b);
  BuildIncidenceMatrix(v, k, b, design, incidence.rows());
  BlockTransposeProducts(k, b, design, incidence, &NN);
  trace = 0.0;
  for (int i = 0; i < v; ++i) trace += M[i][i];
}

InterchangeWork::InterchangeWork(int v) : inSupport(v, 0) {}

bool EvaluateInterchange(int v, int k, int r, const BlockInterchange& move, int** design,
                         double** N, const BlockInverse& inverse, InterchangeWork* work,
                         double* value) {
  InterchangeWork& w = *work;
  w.rank = 0;
  w.pos1 = move.pos1;
  w.pos2 = move.pos2;
  w.block1 = move.block1;
  w.block2 = move.block2;
  const int b1 = move.block1, b2 = move.block2;
  ExchangeChange& c = w.change;
  c.t1 = design[move.pos1][b1];
  c.t2 = design[move.pos2][b2];
  if (b1 == b2) return false;

  // g = c w + y (e_t1 - e_t2), |w|^2 from the blocks' concurrences.
  const double inverseK = 1.0 / k;
  const OwnedRows<double>& NN = inverse.NN;
  const double ww = NN[b2][b2] - 2.0 * NN[b1][b2] + NN[b1][b1];
  const double w1 = N[c.t1][b2] - N[c.t1][b1], w2 = N[c.t2][b2] - N[c.t2][b1];
  const double y = inverseK * (w1 + 2.0);
  const double g1 = inverseK * w1 + y, g2 = inverseK * w2 - y;
  const double S = inverseK * inverseK * ww + 2.0 * inverseK * y * (w1 - w2) + 2.0 * y * y;
  ExchangeChangeFromSums(S, g1, g2, &c);
  if (c.count == 0) return false;

  // The vectors used, column 0 first: z = h g + d1 e_t1 + d2 e_t2.
  for (int e = 0; e < 2; ++e) {
    if (c.h[e] == 0.0) continue;
    w.h[w.rank] = c.h[e];
    w.d1[w.rank] = c.end1[e] - c.h[e] * g1;
    w.d2[w.rank] = c.end2[e] - c.h[e] * g2;
    w.lambda[w.rank] = c.a[e];
    w.rank += 1;
  }

  SupportProducts pm, pq;
  SupportProductsOf(inverse.M, inverse.MN, inverse.NMN, move, k, c, y, &pm);
  SupportProductsOf(inverse.Q, inverse.QN, inverse.NQN, move, k, c, y, &pq);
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

void UpdateInverse(int v, int k, int b, int** design, double** N, InterchangeWork* work,
                   BlockInverse* inverse) {
  InterchangeWork& w = *work;
  const int n = w.rank;
  if (n == 0) return;
  // g on the two blocks' treatments (the scales stay those evaluated).
  CollectSupport(k, w.block1, w.block2, design, &w);
  ExchangeChange scratch;
  ExchangeChangeOnSupport(k, w.pos1, w.pos2, w.block1, w.block2, design, N, w.support, &w.g,
                          &scratch);
  for (int a = 0; a < n; ++a) {
    std::vector<double>& z = w.z[a];
    z.resize(w.support.size());
    for (size_t i = 0; i < z.size(); ++i) {
      const int t = w.support[i];
      z[i] = w.h[a] * w.g[i] + (t == w.change.t1 ? w.d1[a] : 0.0) +
             (t == w.change.t2 ? w.d2[a] : 0.0);
    }
    MultiplySupport(v, inverse->M.rows(), w, w.z[a], &w.Y[a]);
    MultiplySupport(v, inverse->Q.rows(), w, w.z[a], &w.P[a]);
  }
  // Q' = Q + P W Y' + Y W P' + Y (W G W) Y', with the old M and Q.
  double WGW[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  for (int a = 0; a < n; ++a)
    for (int e = 0; e < n; ++e)
      for (int c = 0; c < n; ++c)
        for (int d = 0; d < n; ++d) WGW[a][e] += w.W[a][c] * w.G[c][d] * w.W[d][e];
  const std::vector<double>* YP[4] = {&w.Y[0], &w.Y[1], &w.P[0], &w.P[1]};
  double C[4][4] = {};
  const std::vector<double>* X[4] = {nullptr, nullptr, nullptr, nullptr};
  int count = 0;
  for (int a = 0; a < n; ++a) X[count++] = YP[a];
  for (int a = 0; a < n; ++a) X[count++] = YP[2 + a];
  for (int a = 0; a < n; ++a) {
    for (int e = 0; e < n; ++e) {
      C[a][e] = WGW[a][e];          // Y (W G W) Y'
      C[a][n + e] = w.W[a][e];      // Y W P'
      C[n + a][e] = w.W[a][e];      // P W Y'
    }
  }
  SymmetricUpdate(v, count, X, C, inverse->Q.rows());
  UpdateBlockProducts(v, k, b, design, count, X, C, w, inverse->Q, &inverse->QN, &inverse->NQN);
  double CM[4][4] = {};
  for (int a = 0; a < n; ++a)
    for (int c = 0; c < n; ++c) CM[a][c] = w.W[a][c];
  SymmetricUpdate(v, n, X, CM, inverse->M.rows());
  UpdateBlockProducts(v, k, b, design, n, X, CM, w, inverse->M, &inverse->MN, &inverse->NMN);
  // N'' N' = N' N + nd f' + f nd' + 2 f f', nd = N row t1 - N row t2.
  const double* n1 = N[w.change.t1];
  const double* n2 = N[w.change.t2];
  OwnedRows<double>& NN = inverse->NN;
  for (int j = 0; j < b; ++j) {
    const double nd = n1[j] - n2[j];
    NN[w.block2][j] += nd;
    NN[w.block1][j] -= nd;
    NN[j][w.block2] += nd;
    NN[j][w.block1] -= nd;
  }
  NN[w.block2][w.block2] += 2.0;
  NN[w.block1][w.block1] += 2.0;
  NN[w.block1][w.block2] -= 2.0;
  NN[w.block2][w.block1] -= 2.0;
  inverse->trace = 0.0;
  for (int i = 0; i < v; ++i) inverse->trace += inverse->M[i][i];
}

}  // namespace orv
