#pragma once
// Dense matrix services on row-pointer matrices (arrays of row pointers to
// double or int rows). Nothing here allocates the matrices it fills; sums are
// accumulated in ascending index order. The O(n^3) services take an optional
// WorkPoll (frame/numeric/work_poll.h) and ask it every few rows, so a Stop or the
// time limit ends them within milliseconds whatever n.
#include "frame/numeric/work_poll.h"

namespace orv {

// dst[i][j] := src[i][j] for i, j below n.
void CopySquareMatrix(int n, double** src, double** dst);

// C (n x p) := A (n x m) B (m x p), each entry summed from 0.0 in ascending l
// (row by row, so B is read along its rows). C must not share rows with A or
// B. Returns false, with C partly filled, when the poll stopped it.
bool IndexedProduct(double** A, double** B, double** C, int n, int m, int p,
                    WorkPoll* poll = nullptr);

// A := A (x) B: entry (i m + p, j m + q) = A[i][j] B[p][q] for the n x n A and
// m x m B. A must have n m rows of n m entries.
void KroneckerProductInPlace(int n, int m, int** A, int** B);
void KroneckerProductInPlace(int n, int m, double** A, double** B);

void SetIdentityMatrix(int n, int** M);
void SetOnesMatrix(int n, int** M);

// Outcomes of the in-place inverses besides 0 (done) and 1 (singular).
constexpr int kInverseInterrupted = 2;  // the poll stopped it; M partly reduced

// In-place inverse by Gauss-Jordan elimination with full pivoting (the last
// of equal maxima wins). Returns 1 when M is singular (a pivot with
// |pivot| <= 1e-7; M is then left partly reduced), 0 otherwise. When a work
// array cannot be allocated the inverse is abandoned, *outOfMemory (if
// given) is set and 1 is returned. The poll is charged after every pivot
// step; kInverseInterrupted when it stopped the inverse.
int GaussJordanInverse(int n, double** M, bool* outOfMemory = nullptr, WorkPoll* poll = nullptr);

// In-place inverse of the symmetric positive definite M (its whole square
// held, both triangles equal) through its Cholesky factor M = L L':
// W = L^-1, then M^-1 = W' W. Every stage is a set of dot products of
// contiguous rows, taken for a group of rows at once so the row met is
// read once per group: O(n^3 / 2) operations that stay in the cache, about
// ten times faster than GaussJordanInverse at n = 4000. Each dot product
// is summed in ascending index order, so the result depends on n and M
// alone (though it differs in the last bits from GaussJordanInverse's).
// Returns 1 when a pivot of the factor is at most 1e-7 (M is singular or
// not positive definite; M is then left partly factored), 0 otherwise,
// kInverseInterrupted when the poll (charged after every group of rows)
// stopped it.
int SymmetricPositiveInverse(int n, double** M, WorkPoll* poll = nullptr);

// trace(M^-1) of the same M through the same factor, without M^-1: with
// W = L^-1, trace(M^-1) = sum of W[i][j]^2, and, for a vector a (when
// given), *quadratic = a' M^-1 a = |W a|^2. Two thirds of the work of
// SymmetricPositiveInverse; M is overwritten. Outcomes as
// SymmetricPositiveInverse's.
int SymmetricPositiveInverseTrace(int n, double** M, const double* a, double* trace,
                                  double* quadratic = nullptr, WorkPoll* poll = nullptr);

// Largest information matrix inverted by Gauss-Jordan elimination. A larger
// one (positive definite exactly when its design is connected) goes through
// the Cholesky factor: minutes become seconds at n = 4000, and the designs
// of the sizes that were quick already stay as they were.
constexpr int kGaussJordanLimit = 1000;

// The inverse of an information matrix plus J, in place: GaussJordanInverse
// up to kGaussJordanLimit, SymmetricPositiveInverse above it; the outcomes
// are theirs (0, 1 singular, kInverseInterrupted).
int InformationInverse(int n, double** M, bool* outOfMemory = nullptr, WorkPoll* poll = nullptr);

// One sweep of the symmetric matrix held in the upper triangle of A on pivot
// p, with the sign vector sign[] (+1 or -1 per index). A pivot below 1e-7
// only sets *singular := 1. After sweeping every pivot once the diagonal of
// A holds the diagonal of the inverse (the off-diagonal entries do not hold
// the inverse), which is all its callers use.
void SweepPivotChecked(int n, double** A, double* sign, int p, int* singular);

// One sweep of the symmetric n x n matrix M, held in its upper triangle, on
// pivot p, with the sign vector d of +1/-1 (all 1 before the first sweep).
// The symmetric element (s, t) is read as M[s][t] when s <= t, else as
// d[s] d[t] M[t][s]. A pivot q = M[p][p] below 1e-7 sets *determinant := 0
// and changes nothing else (exactly 1e-7 sweeps); otherwise
// *determinant *= q and
//   M[i][j] -= M(p, j) M(i, p) / q     for i != p, j >= i, j != p,
//   M[i][p] := -M[i][p] / q (i < p),  M[p][j] := M[p][j] / q (j > p),
//   M[p][p] := 1 / q,                 d[p] := -d[p].
// Sweeping every pivot once leaves the whole inverse in the upper triangle
// and the determinant in *determinant (used by the Fourier services).
void SweepPivot(int n, double** M, double* sign, int p, double* determinant);

// Sweeps the upper triangle of A on every pivot 0 .. n - 1 in turn (sign
// vector of ones) and returns the trace of the swept matrix, the trace of
// A^-1; false, with A partly swept, at the first singular pivot, or when the
// poll (charged after every pivot) stopped it.
bool SweptTrace(int n, double** A, double* trace, WorkPoll* poll = nullptr);

// k (trace of the leading v x v block of M + (flag ? 1/k : -1/v)).
double EfficiencyFromTrace(int flag, int v, int k, double** M);

}  // namespace orv
