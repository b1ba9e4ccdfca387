/*
 * Evaluates a low-rank change to a symmetric inverse A through a 2 x 2 matrix, and applies it only
 * when a caller commits. Evaluations read A (and B = A^2 in the squared form), leave intermediates
 * in the shared RankTwoUpdate and report a scaled trace; they never write A or B. A commit relies
 * on those intermediates, so it must follow a successful evaluation against the same, still
 * unchanged matrices. The plain form builds dense z vectors while evaluating, whereas the squared
 * form postpones them to its commit.
 */
#include "frame/numeric/rank_two_update_services.h"

#include <algorithm>
#include <cmath>

namespace orv {

// The first term assigns and later ones add, so a reused z needs no clearing beforehand. For w =
// {{0, 2}, {2, -1}} the result is 2 x row 0 - row 2. Repeated indices simply accumulate.
void ApplyChangeVector(int n, double** A, const ChangeVector& w, std::vector<double>* z) {
  z->resize(static_cast<size_t>(n));
  double* out = z->data();
  bool first = true;
  for (const ChangeTerm& term : w) {
    const double* row = A[term.index];  // A is symmetric: row = column
    if (first) {
      for (int i = 0; i < n; ++i) out[i] = term.weight * row[i];
      first = false;
    } else {
      for (int i = 0; i < n; ++i) out[i] += term.weight * row[i];
    }
  }
  // With no terms nothing was written above, and resize keeps old elements, so a reused vector
  // would still hold its previous values.
  if (first) z->assign(static_cast<size_t>(n), 0.0);
}

double MatrixTrace(int n, double** A) {
  double trace = 0.0;
  for (int i = 0; i < n; ++i) trace += A[i][i];
  return trace;
}

namespace {

double Dot(const ChangeVector& w, const std::vector<double>& z) {
  double sum = 0.0;
  for (const ChangeTerm& term : w) sum += term.weight * z[term.index];
  return sum;
}

// W := the capacitance matrix of the update and its inverse; false when
// |det| <= kSingularCapacitance. AW[a][b] = w_b . z_a = w_b' A w_a.
bool InvertCapacitance(const double AW[2][2], double d1, double d2, double W[2][2]) {
  // Both d1 and d2 must be non-zero. Example: A = I, w1 = e0, w2 = e1, d1 = d2 = 1 gives W11 = W22
  // = -2, det = 4 and an inverse of diag(-0.5, -0.5); the commit then turns A[0][0] from 1 into
  // 0.5 = 1 / (1 + 1).
  const double W11 = -1.0 / d1 - AW[0][0];
  const double W12 = -AW[0][1];
  const double W21 = -AW[1][0];
  const double W22 = -1.0 / d2 - AW[1][1];
  const double det = W22 * W11 - W12 * W21;
  // Returns before W is touched, so after a refusal u->W still holds whatever an earlier
  // evaluation left and must not be committed.
  if (std::fabs(det) <= kSingularCapacitance) return false;
  W[0][0] = W22 / det;
  W[0][1] = -W12 / det;
  W[1][0] = -W21 / det;
  W[1][1] = W11 / det;
  return true;
}

// trace(W^-1 G) for the inverted W and G = Z'Z.
double TraceAdded(const double W[2][2], double s11, double s12, double s22) {
  // G is symmetric, so both off-diagonal entries of W multiply the same s12.
  return W[0][0] * s11 + (W[0][1] + W[1][0]) * s12 + W[1][1] * s22;
}


}  // namespace

int RankTwoUpdateFromForms(int n, double traceA, const double AW[2][2], const double ZZ[2][2],
                           double d1, double d2, double scale, RankTwoUpdate* u, double* newValue) {
  if (!InvertCapacitance(AW, d1, d2, u->W)) return 1;
  *newValue = scale * (traceA + TraceAdded(u->W, ZZ[0][0], ZZ[0][1], ZZ[1][1]) - 1.0 / n);
  return 0;
}

int CoupledRankTwoUpdateFromForms(int n, double traceA, const double AV[2][2], const double BV[2][2],
                                  const double Kinv[2][2], double singularBound, double scale,
                                  RankTwoUpdate* u, double* newValue) {
  // Only the [0][1] off-diagonals are read, so Kinv and AV must be symmetric. Kinv = diag(1/d1,
  // 1/d2) gives the same matrix as InvertCapacitance.
  const double c11 = -Kinv[0][0] - AV[0][0];
  const double c12 = -Kinv[0][1] - AV[0][1];
  const double c22 = -Kinv[1][1] - AV[1][1];
  const double det = c11 * c22 - c12 * c12;
  // Written as a negated comparison so that a NaN determinant is refused as well.
  if (!(std::fabs(det) > singularBound)) return 1;
  const double inverseDet = 1.0 / det;
  u->W[0][0] = c22 * inverseDet;
  u->W[1][1] = c11 * inverseDet;
  u->W[0][1] = u->W[1][0] = -c12 * inverseDet;
  *newValue = scale * (traceA + TraceAdded(u->W, BV[0][0], BV[0][1], BV[1][1]) - 1.0 / n);
  return 0;
}

// Expects u->z1 and u->z2 to hold A w1 and A w2 for the current A, each with at least n entries.
int CompleteRankTwoUpdate(int n, double traceA, const ChangeVector& w1, const ChangeVector& w2,
                          double d1, double d2, double scale, RankTwoUpdate* u, double* newValue) {
  // Rows by z, columns by w.
  const double AW[2][2] = {{Dot(w1, u->z1), Dot(w2, u->z1)}, {Dot(w1, u->z2), Dot(w2, u->z2)}};
  const double* z1 = u->z1.data();
  const double* z2 = u->z2.data();
  double s11 = 0.0, s12 = 0.0, s22 = 0.0;
  for (int i = 0; i < n; ++i) {
    s11 += z1[i] * z1[i];
    s12 += z1[i] * z2[i];
    s22 += z2[i] * z2[i];
  }
  const double ZZ[2][2] = {{s11, s12}, {s12, s22}};
  return RankTwoUpdateFromForms(n, traceA, AW, ZZ, d1, d2, scale, u, newValue);
}

int EvaluateRankTwoUpdate(int n, double** A, double traceA, const ChangeVector& w1,
                          const ChangeVector& w2, double d1, double d2, double scale,
                          RankTwoUpdate* u, double* newValue) {
  ApplyChangeVector(n, A, w1, &u->z1);
  ApplyChangeVector(n, A, w2, &u->z2);
  return CompleteRankTwoUpdate(n, traceA, w1, w2, d1, d2, scale, u, newValue);
}

int EvaluateRankOneUpdate(int n, double** A, double traceA, const ChangeVector& w, double d,
                          double scale, RankTwoUpdate* u, double* newValue) {
  ApplyChangeVector(n, A, w, &u->z1);
  // This is the top-left capacitance entry alone. With A = I (n = 3), w = e0, d = 1: q = -2,
  // W[0][0] = -0.5, s11 = 1, and the trace goes from 3 to 2.5.
  const double q = -1.0 / d - Dot(w, u->z1);
  if (std::fabs(q) <= kSingularCapacitance) return 1;
  // CommitSpatialSwap indexes z2 up to n even for a rank-one change, so it needs full length, not
  // just zero weights.
  u->z2.assign(static_cast<size_t>(n), 0.0);
  u->W[0][0] = 1.0 / q;
  u->W[0][1] = u->W[1][0] = u->W[1][1] = 0.0;
  double s11 = 0.0;
  for (double z : u->z1) s11 += z * z;
  *newValue = scale * (traceA + u->W[0][0] * s11 - 1.0 / n);
  return 0;
}

double CommitSpatialSwap(int n, const RankTwoUpdate& u, double** A) {
  const double* z1 = u.z1.data();
  const double* z2 = u.z2.data();
  double trace = 0.0;
  for (int i = 0; i < n; ++i) {
    // Row i of Z W^-1 as two coefficients on z1_j and z2_j.
    const double a1 = z1[i] * u.W[0][0] + z2[i] * u.W[1][0];
    const double a2 = z1[i] * u.W[0][1] + z2[i] * u.W[1][1];
    double* row = A[i];
    // Computing each pair once and copying it keeps A exactly symmetric, which ApplyChangeVector
    // depends on when it reads rows as columns. The mirrored writes land left of the diagonal in
    // later rows, where this loop never reads.
    for (int j = i; j < n; ++j) {
      row[j] += a1 * z1[j] + a2 * z2[j];
      A[j][i] = row[j];
    }
    // The diagonal entry is final here, so the trace is summed afresh and carries no drift from
    // earlier incremental values.
    trace += row[i];
  }
  return trace;
}

// Costs |w| x |v| lookups whatever n is; an empty vector on either side gives 0.
double SparseBilinear(double** M, const ChangeVector& w, const ChangeVector& v) {
  double sum = 0.0;
  for (const ChangeTerm& a : w) {
    const double* row = M[a.index];
    double inner = 0.0;
    for (const ChangeTerm& b : v) inner += row[b.index] * b.weight;
    sum += a.weight * inner;
  }
  return sum;
}

// B must be the square of the current A. Since z1 and z2 stay unset, an accepted change has to go
// through CommitRankTwoUpdateSquared, not CommitSpatialSwap directly.
int EvaluateRankTwoUpdateSquared(int n, double** A, double** B, double traceA,
                                 const ChangeVector& w1, const ChangeVector& w2, double d1,
                                 double d2, double scale, RankTwoUpdate* u, double* newValue) {
  const double AW[2][2] = {{SparseBilinear(A, w1, w1), SparseBilinear(A, w1, w2)},
                           {SparseBilinear(A, w2, w1), SparseBilinear(A, w2, w2)}};
  const double s12 = SparseBilinear(B, w1, w2);
  const double ZZ[2][2] = {{SparseBilinear(B, w1, w1), s12}, {s12, SparseBilinear(B, w2, w2)}};
  return RankTwoUpdateFromForms(n, traceA, AW, ZZ, d1, d2, scale, u, newValue);
}

double CommitRankTwoUpdateSquared(int n, const ChangeVector& w1, const ChangeVector& w2,
                                  RankTwoUpdate* u, double** A, double** B) {
  // All four products must be taken before either matrix changes, and w1 and w2 must be those just
  // evaluated, because u->W belongs to them.
  ApplyChangeVector(n, A, w1, &u->z1);
  ApplyChangeVector(n, A, w2, &u->z2);
  ApplyChangeVector(n, B, w1, &u->y1);
  ApplyChangeVector(n, B, w2, &u->y2);
  const double* z1 = u->z1.data();
  const double* z2 = u->z2.data();
  const double* y1 = u->y1.data();
  const double* y2 = u->y2.data();
  double G[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  for (int i = 0; i < n; ++i) {
    G[0][0] += z1[i] * z1[i];
    G[0][1] += z1[i] * z2[i];
    G[1][1] += z2[i] * z2[i];
  }
  G[1][0] = G[0][1];
  const double (&W)[2][2] = u->W;
  // P = W G W, the middle of the last term.
  double WG[2][2], P[2][2];
  // W is already the inverted capacitance here.
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b) WG[a][b] = W[a][0] * G[0][b] + W[a][1] * G[1][b];
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b) P[a][b] = WG[a][0] * W[0][b] + WG[a][1] * W[1][b];
  // Check with n = 1, A = B = 1, w1 = e0, d1 = 1 and w2 empty: W[0][0] = -0.5 and P[0][0] = 0.25,
  // so c1 = -0.25, e1 = -0.5 and B becomes 0.25, the square of the new A = 0.5.
  for (int i = 0; i < n; ++i) {
    // Row i: B[i][j] += Σ_b (yW + zP)_b z_b,j + (zW)_b y_b,j.
    const double c1 = y1[i] * W[0][0] + y2[i] * W[1][0] + z1[i] * P[0][0] + z2[i] * P[1][0];
    const double c2 = y1[i] * W[0][1] + y2[i] * W[1][1] + z1[i] * P[0][1] + z2[i] * P[1][1];
    const double e1 = z1[i] * W[0][0] + z2[i] * W[1][0];
    const double e2 = z1[i] * W[0][1] + z2[i] * W[1][1];
    double* row = B[i];
    for (int j = i; j < n; ++j) {
      row[j] += c1 * z1[j] + c2 * z2[j] + e1 * y1[j] + e2 * y2[j];
      B[j][i] = row[j];
    }
  }
  return CommitSpatialSwap(n, *u, A);
}

// B must not share storage with A, whose rows are read throughout.
bool SquareSymmetric(int n, double** A, double** B, WorkPoll* poll) {
  for (int i = 0; i < n; ++i) {
    double* row = B[i];
    // Entries left of the diagonal were already mirrored in by earlier rows, so clearing starts at
    // i.
    std::fill(row + i, row + n, 0.0);
    const double* a = A[i];
    for (int l = 0; l < n; ++l) {
      const double f = a[l];
      const double* other = A[l];
      for (int j = i; j < n; ++j) row[j] += f * other[j];
    }
    for (int j = i + 1; j < n; ++j) B[j][i] = row[j];
    // The charge equals the row's multiply-adds: for n = 29, 841 at row 0 and 29 at the last.
    // Widening before the product avoids int overflow for large n.
    if (!ChargeWork(poll, static_cast<int64_t>(n) * (n - i))) return false;
  }
  return true;
}

}  // namespace orv
