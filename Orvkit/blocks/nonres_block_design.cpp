#include "blocks/nonres_block_design.h"

#include <algorithm>
#include <cmath>

#include "blocks/block_services.h"
#include "frame/numeric/count_services.h"
#include "frame/numeric/matrix_services.h"

namespace orv {
namespace {

// An update denominator this small means the new C + J is (nearly) singular.
constexpr double kDisconnecting = 0.01;

bool Qualifies(int** design, const PlotExchange& m) {
  return m.place1 != m.place2 && design[m.line1][m.place1] != design[m.line2][m.place2];
}

// B[i][j] := sum over the plots of block i of R[treatment][j] (B = N' R);
// false when the poll stopped it.
bool BlockTransposeProducts(int k, int b, int** design, const OwnedRows<double>& R,
                            OwnedRows<double>* B, WorkPoll* poll) {
  for (int i = 0; i < b; ++i) {
    double* out = (*B)[i];
    std::fill_n(out, b, 0.0);
    for (int p = 0; p < k; ++p) {
      const double* row = R[design[p][i]];
      for (int j = 0; j < b; ++j) out[j] += row[j];
    }
    if (!ChargeWork(poll, static_cast<int64_t>(k) * b)) return false;
  }
  return true;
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

// R[t][j] := sum over the plots of block j of A[t][treatment]; false when
// the poll stopped it.
bool BlockProducts(int v, int k, int b, int** design, const OwnedRows<double>& A,
                   OwnedRows<double>* R, WorkPoll* poll) {
  for (int t = 0; t < v; ++t) {
    const double* row = A[t];
    double* out = (*R)[t];
    for (int j = 0; j < b; ++j) {
      double sum = 0.0;
      for (int p = 0; p < k; ++p) sum += row[design[p][j]];
      out[j] = sum;
    }
    if (!ChargeWork(poll, static_cast<int64_t>(k) * b)) return false;
  }
  return true;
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
  const int t1 = w.t1, t2 = w.t2, b1 = w.place1, b2 = w.place2;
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

// The forms of a symmetric A on d = e_t1 - e_t2 and w = n_b2 - n_b1, from
// A, R = A N and B = N' A N: d'Ad, d'Aw and w'Aw.
struct ChangeForms {
  double dd = 0.0, dw = 0.0, ww = 0.0;
};
inline ChangeForms FormsOf(const OwnedRows<double>& A, const OwnedRows<double>& R,
                           const OwnedRows<double>& B, int t1, int t2, int b1, int b2) {
  const double* a1 = A[t1];
  const double* r1 = R[t1];
  const double* r2 = R[t2];
  ChangeForms f;
  f.dd = a1[t1] - 2.0 * a1[t2] + A[t2][t2];
  f.dw = (r1[b2] - r1[b1]) - (r2[b2] - r2[b1]);
  f.ww = B[b2][b2] - 2.0 * B[b1][b2] + B[b1][b1];
  return f;
}

// y := column j2 - column j1 of A (rows entries: M w from M N).
void ColumnDifference(int rows, const OwnedRows<double>& A, int j1, int j2, std::vector<double>* y) {
  y->resize(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) (*y)[i] = A[i][j2] - A[i][j1];
}

// y := row t1 - row t2 of A (A symmetric: M d).
void RowDifference(int v, const OwnedRows<double>& A, int t1, int t2, std::vector<double>* y) {
  y->resize(static_cast<size_t>(v));
  const double* a1 = A[t1];
  const double* a2 = A[t2];
  for (int i = 0; i < v; ++i) (*y)[i] = a1[i] - a2[i];
}

}  // namespace

void AdvanceBlockWalk(int k, int b, PlotExchange* m) {
  if (m->line2 < k - 1) {
    m->line2 += 1;
  } else if (m->line1 < k - 1) {
    m->line1 += 1;
    m->line2 = m->line1;
  } else if (m->place2 < b - 1) {
    m->place2 += 1;
    m->line1 = m->line2 = 0;
  } else if (m->place1 < b - 1) {
    m->place1 += 1;
    m->place2 = m->place1;
    m->line1 = m->line2 = 0;
  } else {
    m->line1 = m->place1 = m->place2 = 0;
    m->line2 = 1;
  }
}

void InterchangeTreatments(int k, int b, int** design, int** groupLayout, bool systematic,
                           PlotExchange* move) {
  PlotExchange& m = *move;
  if (systematic) {
    do {
      AdvanceBlockWalk(k, b, &m);
    } while (!Qualifies(design, m));
  } else {
    m.line1 = RandomIndex(k);
    m.place1 = RandomIndex(b);
    do {
      m.line2 = RandomIndex(k);
      m.place2 = RandomIndex(b);
    } while (!Qualifies(design, m));
  }
  m.t1 = design[m.line1][m.place1];
  m.t2 = design[m.line2][m.place2];
  m.g1 = groupLayout ? groupLayout[m.line1][m.place1] : 0;
  m.g2 = groupLayout ? groupLayout[m.line2][m.place2] : 0;
}

void ApplyInterchange(const PlotExchange& m, int** design, int** groupLayout, double** N) {
  design[m.line2][m.place2] = m.t1;
  design[m.line1][m.place1] = m.t2;
  ExchangeIncidences(m.t1, m.place1, m.t2, m.place2, N);
  if (groupLayout) {
    groupLayout[m.line2][m.place2] = m.g1;
    groupLayout[m.line1][m.place1] = m.g2;
  }
}

bool BlockInverse::Resize(int v, int b, WorkPoll* poll) {
  return ResizePolled(M, v, v, poll) && ResizePolled(Q, v, v, poll) &&
         ResizePolled(MN, v, b, poll) && ResizePolled(QN, v, b, poll) &&
         ResizePolled(NMN, b, b, poll) && ResizePolled(NQN, b, b, poll) &&
         ResizePolled(NN, b, b, poll);
}

bool BlockInverse::Refresh(int v, int k, int b, int** design, WorkPoll* poll) {
  if (!IndexedProduct(M.rows(), M.rows(), Q.rows(), v, v, v, poll)) return false;
  if (!BlockProducts(v, k, b, design, M, &MN, poll) ||
      !BlockProducts(v, k, b, design, Q, &QN, poll) ||
      !BlockTransposeProducts(k, b, design, MN, &NMN, poll) ||
      !BlockTransposeProducts(k, b, design, QN, &NQN, poll)) {
    return false;
  }
  OwnedRows<double> incidence;
  if (!ResizePolled(incidence, v, b, poll)) return false;
  BuildIncidenceMatrix(v, k, b, design, incidence.rows());
  if (!BlockTransposeProducts(k, b, design, incidence, &NN, poll)) return false;
  trace = 0.0;
  for (int i = 0; i < v; ++i) trace += M[i][i];
  return true;
}

uint64_t BlockInverse::Entries(int v, int b) {
  const uint64_t V = static_cast<uint64_t>(v), B = static_cast<uint64_t>(b);
  return 2 * V * V + 2 * V * B + 3 * B * B;
}

bool EvaluateInterchange(int v, int k, int r, const PlotExchange& move, int** design, double** N,
                         const BlockInverse& inverse, InterchangeWork* work, double* value) {
  InterchangeWork& w = *work;
  w.rank = 0;
  w.nullChange = false;
  w.line1 = move.line1;
  w.line2 = move.line2;
  w.place1 = move.place1;
  w.place2 = move.place2;
  const int b1 = move.place1, b2 = move.place2;
  const int t1 = w.t1 = design[move.line1][b1];
  const int t2 = w.t2 = design[move.line2][b2];
  if (b1 == b2) return false;

  // w = n_b2 - n_b1 at t1 and t2, and w'w, all whole numbers; d'd = 2.
  const OwnedRows<double>& NN = inverse.NN;
  const double wt1 = N[t1][b2] - N[t1][b1], wt2 = N[t2][b2] - N[t2][b1];
  const double ww = NN[b2][b2] - 2.0 * NN[b1][b2] + NN[b1][b1];
  const double dw = wt1 - wt2;
  // Gram determinant of d and w: 0 when w = a d (rank one, null for a = -1).
  const double gram = 2.0 * ww - dw * dw;
  double bound = 0.0;  // det S at or below this in magnitude refuses the move
  if (gram != 0.0) {
    w.rank = 2;
    bound = kDisconnecting * gram;
  } else if (wt1 == -1.0) {
    w.nullChange = true;
    return false;
  } else {
    w.rank = 1;
    bound = kDisconnecting * k * std::fabs(4.0 + 2.0 * dw);
  }

  const ChangeForms m = FormsOf(inverse.M, inverse.MN, inverse.NMN, t1, t2, b1, b2);
  const ChangeForms q = FormsOf(inverse.Q, inverse.QN, inverse.NQN, t1, t2, b1, b2);
  // S = k B^-1 - U' M U, B^-1 = [[0, 1], [1, -2]].
  const double s00 = -m.dd, s01 = k - m.dw, s11 = -2.0 * k - m.ww;
  const double det = s00 * s11 - s01 * s01;
  if (!(std::fabs(det) > bound)) {
    w.rank = 0;
    return false;
  }
  const double inverseDet = 1.0 / det;
  w.W[0][0] = s11 * inverseDet;
  w.W[1][1] = s00 * inverseDet;
  w.W[0][1] = w.W[1][0] = -s01 * inverseDet;
  w.G[0][0] = q.dd;
  w.G[0][1] = w.G[1][0] = q.dw;
  w.G[1][1] = q.ww;
  // trace(S^-1 U' Q U)
  const double quadratic = (s11 * q.dd - 2.0 * s01 * q.dw + s00 * q.ww) * inverseDet;
  *value = r * (-1.0 / v + quadratic + inverse.trace);
  return true;
}

void UpdateInverse(int v, int k, int b, int** design, double** N, InterchangeWork* work,
                   BlockInverse* inverse) {
  InterchangeWork& w = *work;
  if (w.rank == 0) return;
  const int n = 2;
  // Y = M U and P = Q U, with the old M and Q.
  RowDifference(v, inverse->M, w.t1, w.t2, &w.Y[0]);
  ColumnDifference(v, inverse->MN, w.place1, w.place2, &w.Y[1]);
  RowDifference(v, inverse->Q, w.t1, w.t2, &w.P[0]);
  ColumnDifference(v, inverse->QN, w.place1, w.place2, &w.P[1]);
  // Q' = Q + P W Y' + Y W P' + Y (W G W) Y'.
  double WGW[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  for (int a = 0; a < n; ++a)
    for (int e = 0; e < n; ++e)
      for (int c = 0; c < n; ++c)
        for (int d = 0; d < n; ++d) WGW[a][e] += w.W[a][c] * w.G[c][d] * w.W[d][e];
  const std::vector<double>* X[4] = {&w.Y[0], &w.Y[1], &w.P[0], &w.P[1]};
  double C[4][4] = {};
  for (int a = 0; a < n; ++a) {
    for (int e = 0; e < n; ++e) {
      C[a][e] = WGW[a][e];          // Y (W G W) Y'
      C[a][n + e] = w.W[a][e];      // Y W P'
      C[n + a][e] = w.W[a][e];      // P W Y'
    }
  }
  SymmetricUpdate(v, 2 * n, X, C, inverse->Q.rows());
  UpdateBlockProducts(v, k, b, design, 2 * n, X, C, w, inverse->Q, &inverse->QN, &inverse->NQN);
  double CM[4][4] = {};
  for (int a = 0; a < n; ++a)
    for (int c = 0; c < n; ++c) CM[a][c] = w.W[a][c];
  SymmetricUpdate(v, n, X, CM, inverse->M.rows());
  UpdateBlockProducts(v, k, b, design, n, X, CM, w, inverse->M, &inverse->MN, &inverse->NMN);
  // N'' N' = N' N + nd f' + f nd' + 2 f f', nd = N row t1 - N row t2.
  const double* n1 = N[w.t1];
  const double* n2 = N[w.t2];
  OwnedRows<double>& NN = inverse->NN;
  for (int j = 0; j < b; ++j) {
    const double nd = n1[j] - n2[j];
    NN[w.place2][j] += nd;
    NN[w.place1][j] -= nd;
    NN[j][w.place2] += nd;
    NN[j][w.place1] -= nd;
  }
  NN[w.place2][w.place2] += 2.0;
  NN[w.place1][w.place1] += 2.0;
  NN[w.place1][w.place2] -= 2.0;
  NN[w.place2][w.place1] -= 2.0;
  inverse->trace = 0.0;
  for (int i = 0; i < v; ++i) inverse->trace += inverse->M[i][i];
}

}  // namespace orv
