#include "frame/rank_two_update_services.h"

#include <cmath>

namespace orv {

void ApplyChangeVector(int n, double** A, const ChangeVector& w, std::vector<double>* z) {
  z->assign(static_cast<size_t>(n), 0.0);
  double* out = z->data();
  for (const ChangeTerm& term : w) {
    const double* row = A[term.index];  // A is symmetric: row = column
    for (int i = 0; i < n; ++i) out[i] += term.weight * row[i];
  }
}

namespace {

double Dot(const ChangeVector& w, const std::vector<double>& z) {
  double sum = 0.0;
  for (const ChangeTerm& term : w) sum += term.weight * z[term.index];
  return sum;
}

// trace(M'^-1) - 1/n = Σ_i A[i][i] + z_i' W^-1 z_i - 1/n.
double UpdatedTrace(int n, double** A, const RankTwoUpdate& u) {
  const double* z1 = u.z1.data();
  const double* z2 = u.z2.data();
  double value = -1.0 / n;
  for (int i = 0; i < n; ++i) {
    value += (u.W[0][0] * z1[i] + u.W[0][1] * z2[i]) * z1[i];
    value += (u.W[1][0] * z1[i] + u.W[1][1] * z2[i]) * z2[i];
    value += A[i][i];
  }
  return value;
}

}  // namespace

int CompleteRankTwoUpdate(int n, double** A, const ChangeVector& w1, const ChangeVector& w2,
                          double d1, double d2, double scale, RankTwoUpdate* u,
                          double* newValue) {
  // Rows by z, columns by w.
  double W11 = -1.0 / d1 - Dot(w1, u->z1);
  double W12 = -Dot(w2, u->z1);
  double W21 = -Dot(w1, u->z2);
  double W22 = -1.0 / d2 - Dot(w2, u->z2);
  const double det = W22 * W11 - W12 * W21;
  if (std::fabs(det) <= kSingularCapacitance) return 1;
  u->W[0][0] = W22 / det;
  u->W[0][1] = -W12 / det;
  u->W[1][0] = -W21 / det;
  u->W[1][1] = W11 / det;

  *newValue = scale * UpdatedTrace(n, A, *u);
  return 0;
}

int EvaluateRankTwoUpdate(int n, double** A, const ChangeVector& w1, const ChangeVector& w2,
                          double d1, double d2, double scale, RankTwoUpdate* u,
                          double* newValue) {
  ApplyChangeVector(n, A, w1, &u->z1);
  ApplyChangeVector(n, A, w2, &u->z2);
  return CompleteRankTwoUpdate(n, A, w1, w2, d1, d2, scale, u, newValue);
}

int EvaluateRankOneUpdate(int n, double** A, const ChangeVector& w, double d, double scale,
                          RankTwoUpdate* u, double* newValue) {
  ApplyChangeVector(n, A, w, &u->z1);
  const double q = -1.0 / d - Dot(w, u->z1);
  if (std::fabs(q) <= kSingularCapacitance) return 1;
  u->z2.assign(static_cast<size_t>(n), 0.0);
  u->W[0][0] = 1.0 / q;
  u->W[0][1] = u->W[1][0] = u->W[1][1] = 0.0;
  *newValue = scale * UpdatedTrace(n, A, *u);
  return 0;
}

void CommitSpatialSwap(int n, const RankTwoUpdate& u, double** A) {
  const double* z1 = u.z1.data();
  const double* z2 = u.z2.data();
  for (int i = 0; i < n; ++i) {
    // Row i of Z W^-1 as two coefficients on z1_j and z2_j.
    const double a1 = z1[i] * u.W[0][0] + z2[i] * u.W[1][0];
    const double a2 = z1[i] * u.W[0][1] + z2[i] * u.W[1][1];
    double* row = A[i];
    for (int j = i; j < n; ++j) {
      row[j] += a1 * z1[j] + a2 * z2[j];
      A[j][i] = row[j];
    }
  }
}

}  // namespace orv
