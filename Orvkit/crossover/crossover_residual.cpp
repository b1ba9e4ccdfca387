/*
 * Finds what is left of the units' precision once periods and subjects are fitted.
 * BuildResidualMatrix fills R, builds a small system of order p + n from its row sums, inverts
 * that, and expands the result to unit size with the sparse products. These list the non-zero
 * columns of one factor, form a work table from them, and then reuse the same lists. A failed
 * allocation or a stopped poll travels up as false.
 */
#include "crossover/crossover_residual.h"

#include <new>
#include <vector>

#include "crossover/crossover_parameters.h"
#include "crossover/crossover_tables.h"
#include "frame/numeric/matrix_services.h"

namespace orv {
namespace {

// Column indices of the non-zero entries of each row of the n x m matrix A.
// False when memory runs out or the poll stopped the work.
bool NonZeroColumns(int n, int m, double** A, std::vector<std::vector<int>>& nz, WorkPoll* poll) {
  try {
    // Building the lists can throw, while callers test only the returned value, so bad_alloc is
    // turned into false here.
    nz.assign(static_cast<size_t>(n), {});
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < m; ++k)
        if (A[i][k] != 0.0) nz[i].push_back(k);
      if (!ChargeWork(poll, m)) return false;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// W := A B (A n x m with the non-zero lists nz, B m x p). False when the
// poll stopped the work.
bool SparseRowsTimes(int n, int p, double** A, const std::vector<std::vector<int>>& nz, double** B,
                     double** W, WorkPoll* poll) {
  for (int i = 0; i < n; ++i) {
    for (int l = 0; l < p; ++l) W[i][l] = 0.0;
    for (int k : nz[i]) {
      const double a = A[i][k];
      for (int l = 0; l < p; ++l) W[i][l] += a * B[k][l];
    }
    if (!ChargeWork(poll, (int64_t{1} + static_cast<int64_t>(nz[i].size())) * p)) return false;
  }
  return true;
}

}  // namespace

void WithinSubjectMatrix(int p, int correlationModel, double rho, double** R) {
  for (int i = 0; i < p; ++i)
    for (int j = 0; j < p; ++j) R[i][j] = correlationModel == kModSecondDifference ? rho : 0.0;
  if (correlationModel == kModSecondDifference) return;
  double inner = 1.0, neighbour = 0.0;
  if (correlationModel == kLinearVariance) {
    inner = 2.0;
    neighbour = -1.0;
  } else if (correlationModel == kExponentialVariance) {
    inner = 1.0 + rho * rho;
    neighbour = -rho;
  }
  for (int j = 0; j < p; ++j) {
    // With p = 4 and rho = 0.5 the exponential model gives the diagonal 1, 1.25, 1.25, 1 and -0.5
    // beside it.
    R[j][j] = (j == 0 || j == p - 1) ? 1.0 : inner;
    if (j + 1 < p) R[j][j + 1] = R[j + 1][j] = neighbour;
  }
}

bool TripleProduct(int n, int m, double** A, double** B, double** C, WorkPoll* poll) {
  std::vector<std::vector<int>> nz;
  OwnedRows<double> W;
  if (!NonZeroColumns(n, m, A, nz, poll) || !Allocate(W, n, m) ||
      !SparseRowsTimes(n, m, A, nz, B, W.rows(), poll))
    return false;
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) {
      double sum = 0.0;
      // W = A B, so row i of W times row j of A is entry (i, j) of A B A'. Copying it to C[j][i]
      // is right only because B is symmetric.
      for (int k : nz[j]) sum += W[i][k] * A[j][k];
      C[i][j] = C[j][i] = sum;
    }
    if (!ChargeWork(poll, 2 * int64_t{n - i})) return false;
  }
  return true;
}

bool IdentityResidual(int n, int m, double** A, double** B, double** C, WorkPoll* poll) {
  if (!TripleProduct(n, m, A, B, C, poll)) return false;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) C[i][j] = (i == j ? 1.0 : 0.0) - C[i][j];
    if (!ChargeWork(poll, n)) return false;
  }
  return true;
}

bool PrecisionResidual(int n, double** V, double** T, double** C, WorkPoll* poll) {
  std::vector<std::vector<int>> nz;
  OwnedRows<double> W;
  // T is read only while W is formed. Nothing below needs it, which is why C may share its
  // storage.
  if (!NonZeroColumns(n, n, V, nz, poll) || !Allocate(W, n, n) ||
      !SparseRowsTimes(n, n, V, nz, T, W.rows(), poll))  // W = V T
    return false;
  // (V T V)[i][j] = sum over k of W[i][k] V[k][j], V[k][j] = V[j][k].
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) {
      double sum = 0.0;
      for (int k : nz[j]) sum += W[i][k] * V[j][k];
      C[i][j] = V[i][j] - sum;
    }
    if (!ChargeWork(poll, 2 * int64_t{n - i})) return false;
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j) C[i][j] = C[j][i];
    if (!ChargeWork(poll, i)) return false;
  }
  return true;
}

bool BuildResidualMatrix(int p, int n, double rho, double** Q, int correlationModel,
                         DiagonalSummaries& summaries, WorkPoll* poll) {
  OwnedRows<double> R, A, Z, V;
  const int m = p + n;
  const int units = p * n;
  if (!Allocate(R, p, p) || !Allocate(A, m, m) || !Allocate(Z, units, m)) return false;
  WithinSubjectMatrix(p, correlationModel, rho, R.rows());
  summaries.R00 = R[0][0];
  // Read without a check, so p must be at least 2.
  summaries.R11 = R[1][1];
  summaries.RLater = 0.0;
  for (int j = 2; j < p; ++j) summaries.RLater += R[j][j];
  if (p > 2) summaries.RLater /= (p - 2);

  // A = Z'V^-1 Z + u u'/(p + n).
  const double shift = 1.0 / m;
  double total = 0.0;
  std::vector<double> rowSum(static_cast<size_t>(p), 0.0);
  for (int j = 0; j < p; ++j) {
    for (int k = 0; k < p; ++k) rowSum[j] += R[j][k];
    total += rowSum[j];
  }
  // With R = I, p = 2 and n = 3 the shift is 0.2: period diagonal 3 + 0.2, period by subject 1 -
  // 0.2, subject diagonal 2 + 0.2.
  for (int j = 0; j < p; ++j) {
    for (int k = 0; k < p; ++k) A[j][k] = n * R[j][k] + shift;
    for (int s = 0; s < n; ++s) A[j][p + s] = A[p + s][j] = rowSum[j] - shift;
  }
  for (int s = 0; s < n; ++s)
    for (int s2 = 0; s2 < n; ++s2) A[p + s][p + s2] = shift + (s == s2 ? total : 0.0);

  bool outOfMemory = false;
  GaussJordanInverse(m, A.rows(), &outOfMemory, poll);  // singular flag ignored, see the header
  if (outOfMemory || (poll && poll->Stopped())) return false;
  // u'u = p + n, so A maps u to itself and a true inverse carries the same u u'/(p + n) term. It
  // comes off here, with the opposite sign between a period and a subject.
  for (int a = 0; a < m; ++a)
    for (int b = 0; b < m; ++b) A[a][b] += ((a < p) == (b < p)) ? -shift : shift;

  for (int s = 0; s < n; ++s) {
    for (int j = 0; j < p; ++j) {
      // Only the ones are stored, so Z must come zeroed from Allocate; the same holds for V below.
      Z[s * p + j][j] = 1.0;
      Z[s * p + j][p + s] = 1.0;
    }
  }
  // Here V^-1 = I, so the unit-sized V need not be built.
  if (correlationModel == kUncorrelated) return IdentityResidual(units, m, Z.rows(), A.rows(), Q, poll);

  if (!Allocate(V, units, units)) return false;
  for (int s = 0; s < n; ++s)
    for (int j = 0; j < p; ++j)
      for (int k = 0; k < p; ++k) V[s * p + j][s * p + k] = R[j][k];
  // Q first receives Z G Z', with G the adjusted inverse in A, and then serves as both input and
  // output of the second product.
  return TripleProduct(units, m, Z.rows(), A.rows(), Q, poll) &&
         PrecisionResidual(units, V.rows(), Q, Q, poll);
}

}  // namespace orv
