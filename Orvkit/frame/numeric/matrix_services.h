#pragma once
// Dense matrix services on row-pointer matrices (arrays of row pointers to
// double or int rows). Nothing here allocates the matrices it fills; sums are
// accumulated in ascending index order.

namespace orv {

// dst[i][j] := src[i][j] for i, j below n.
void CopySquareMatrix(int n, double** src, double** dst);

// C (n x p) := A (n x m) B (m x p), each entry summed from 0.0 in ascending l.
void IndexedProduct(double** A, double** B, double** C, int n, int m, int p);

// A := A (x) B: entry (i m + p, j m + q) = A[i][j] B[p][q] for the n x n A and
// m x m B. A must have n m rows of n m entries.
void KroneckerProductInPlace(int n, int m, int** A, int** B);
void KroneckerProductInPlace(int n, int m, double** A, double** B);

void SetIdentityMatrix(int n, int** M);
void SetOnesMatrix(int n, int** M);

// In-place inverse by Gauss-Jordan elimination with full pivoting (the last
// of equal maxima wins). Returns 1 when M is singular (a pivot with
// |pivot| <= 1e-7; M is then left partly reduced), 0 otherwise. When a work
// array cannot be allocated the inverse is abandoned, *outOfMemory (if
// given) is set and 1 is returned.
int GaussJordanInverse(int n, double** M, bool* outOfMemory = nullptr);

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
// A^-1; false, with A partly swept, at the first singular pivot.
bool SweptTrace(int n, double** A, double* trace);

// k (trace of the leading v x v block of M + (flag ? 1/k : -1/v)).
double EfficiencyFromTrace(int flag, int v, int k, double** M);

}  // namespace orv
