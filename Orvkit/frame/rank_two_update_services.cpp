/*
 * Evaluates low-rank changes of a symmetric matrix by their effect on its trace, leaving the
 * matrix alone until a change is committed. The evaluate functions fill z1 and z2 with
 * matrix-vector products and W with a small inverse, then derive the new value from these.
 * CommitSpatialSwap applies the stored update, so it needs a successful evaluation against the
 * current A.
 */
#include "frame/rank_two_update_services.h"

#include <cmath>

namespace orv {

void ApplyChangeVector(int n, double** A, const ChangeVector& w, std::vector<double>* z) {
  z->resize(static_cast<size_t>(n));
  double* out = z->data();
  // The first term overwrites whatever an earlier evaluation left in z; an empty w is zeroed at
  // the end instead.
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

}  // namespace

// Needs u->z1 and u->z2 already computed from the same A, w1 and w2, as EvaluateRankTwoUpdate
// does.
int CompleteRankTwoUpdate(int n, double traceA, const ChangeVector& w1, const ChangeVector& w2,
                          double d1, double d2, double scale, RankTwoUpdate* u, double* newValue) {
  // Rows by z, columns by w.
  const double W11 = -1.0 / d1 - Dot(w1, u->z1);
  const double W12 = -Dot(w2, u->z1);
  const double W21 = -Dot(w1, u->z2);
  const double W22 = -1.0 / d2 - Dot(w2, u->z2);
  const double det = W22 * W11 - W12 * W21;
  // Returning here leaves W and newValue as they were while z1 and z2 belong to the rejected
  // change, so u must not be committed.
  if (std::fabs(det) <= kSingularCapacitance) return 1;
  u->W[0][0] = W22 / det;
  u->W[0][1] = -W12 / det;
  u->W[1][0] = -W21 / det;
  u->W[1][1] = W11 / det;

  const double* z1 = u->z1.data();
  const double* z2 = u->z2.data();
  double s11 = 0.0, s12 = 0.0, s22 = 0.0;
  for (int i = 0; i < n; ++i) {
    s11 += z1[i] * z1[i];
    s12 += z1[i] * z2[i];
    s22 += z2[i] * z2[i];
  }
  // The trace of the update needs just three dot products, not the full n by n matrix.
  const double added = u->W[0][0] * s11 + (u->W[0][1] + u->W[1][0]) * s12 + u->W[1][1] * s22;
  *newValue = scale * (traceA + added - 1.0 / n);
  return 0;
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
  // With d = 1 and a dot product of 3, q is -4 and W[0][0] becomes -0.25.
  const double q = -1.0 / d - Dot(w, u->z1);
  if (std::fabs(q) <= kSingularCapacitance) return 1;
  // Zeros in z2 and the rest of W cancel the second term, so CommitSpatialSwap can apply this
  // change too.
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
    // Computing j >= i and mirroring keeps A exactly symmetric, which ApplyChangeVector relies on
    // when it reads rows as columns.
    for (int j = i; j < n; ++j) {
      row[j] += a1 * z1[j] + a2 * z2[j];
      A[j][i] = row[j];
    }
    trace += row[i];
  }
  return trace;
}

}  // namespace orv
