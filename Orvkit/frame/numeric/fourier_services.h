#pragma once
// Fourier services of the cyclically developed designs (partially replicated
// designs, alpha designs and their spatial stage).
//
// A design developed cyclically over b shifts has an information matrix made
// of b x b circulant blocks. The discrete Fourier transform over the shifts
// splits it into one Hermitian n x n matrix per frequency f,
//   H_f = A_f + i B_f      (A_f symmetric, B_f antisymmetric),
// and the average efficiency factor needs the sum over f of trace(H_f^-1).
// The inverse is kept as real and imaginary parts:
//   Re H^-1 = X^-1 with X = A + B A^-1 B,   Im H^-1 = -A^-1 B X^-1,
// and trace(H^-1) = trace(X^-1), as Im H^-1 is antisymmetric.
//
// A move of the search changes H_f by a Hermitian rank-two matrix U D U*;
// `HermitianRankTwoUpdate` gives the new trace from the stored inverse by the
// Woodbury identity and, when the move is kept, updates the stored inverse.
//
// Typical use for one frequency:
//
//   OwnedRows<double> invRe(n, n), invIm(n, n);
//   FrequencyInverseWork work(n);
//   double trace;
//   if (!InvertHermitianParts(n, A.rows(), B.rows(), invRe.rows(), invIm.rows(),
//                             &work, &trace)) { /* singular */ }
//   HermitianRankTwoUpdate update(n);
//   double det, change = update.TraceChange(invRe.rows(), invIm.rows(), u0, u1,
//                                           scale, &det);
//   if (accepted) update.Commit(invRe.rows(), invIm.rows());
#include <complex>
#include <cstddef>
#include <vector>

#include "frame/numeric/matrix_services.h"
#include "frame/records/row_tables.h"

namespace orv {

// cosine[i][j] = cos(angle), sine[i][j] = sin(angle) for i, j below n, with
// angle = ((double)j * 6.283185307179586 * (double)i) / (double)n in that
// order.
void BuildFourierTables(int n, double** cosine, double** sine);

// SweepPivot (one sweep on a pivot, keeping the determinant) is a matrix
// service: frame/numeric/matrix_services.h, included here.

// Sweeps M on pivots 0, 1, ..., n - 1 (sign vector of n entries, set to 1
// here; determinant from 1.0), stopping at the first pivot below 1e-7, and
// fills the lower triangle. Returns false when a pivot was below 1e-7 (M is
// singular and left partly swept); *determinant gets the product of the
// pivots swept (0 when singular). The poll is charged after every pivot;
// false too when it stopped the sweep.
bool SweepInverse(int n, double** M, double* sign, double* determinant, WorkPoll* poll = nullptr);

// Inverse of a Hermitian 2 x 2 matrix in place: R (symmetric) and I
// (antisymmetric, zero diagonal) its real and imaginary parts and
// det = R00 R11 - R01^2 - I01^2. With s = 1/det and every entry read before
// it is written: R := s [[R11, -R10], [-R01, R00]], I := s [[0, I10], [I01, 0]].
void InvertTwoByTwoBlock(double** R, double** I, double det);

// Work tables of `InvertHermitianParts` for matrices of order n.
struct FrequencyInverseWork {
  explicit FrequencyInverseWork(int n);
  OwnedRows<double> realCopy, realInverse, product, x;
  std::vector<double> sign;
};

// Inverse of H = A + iB, A symmetric (upper triangle read, left unchanged),
// B antisymmetric (full): sweeps a copy of A (`SweepInverse`), forms
// C = B A^-1 and X = A + C B, sweeps X, and stores invRe := X^-1 and
// invIm := C' X^-1 (= -A^-1 B X^-1; not formed when invIm is null).
// *trace := trace(X^-1); determinants (when given) := det A and det X.
// Returns false (nothing stored) when A or X has a pivot below 1e-7, or
// when the poll (asked every few milliseconds of the work) stopped it.
bool InvertHermitianParts(int n, double** A, double** B, double** invRe, double** invIm,
                          FrequencyInverseWork* work, double* trace,
                          double determinants[2] = nullptr, WorkPoll* poll = nullptr);

// The Woodbury step for a Hermitian rank-two change of H. With the change
// written as U D U*, U = [u0, u1] (n x 2, complex) and D = diag(-1/s, 1/s):
//   W = H^-1 U,   K = diag(s, -s) - U* W   (Hermitian 2 x 2),
//   (H + U D U*)^-1 = H^-1 + W K^-1 W*.
// TraceChange gives trace(W K^-1 W*) and keeps W and W K^-1; Commit adds
// W K^-1 W* to the stored inverse (real part kept symmetric, imaginary part
// antisymmetric with a zero diagonal). Commit must follow the TraceChange of
// the same change.
class HermitianRankTwoUpdate {
 public:
  using Complex = std::complex<double>;
  explicit HermitianRankTwoUpdate(int n = 0);

  // *determinant := det K; with det K = 0 the change is not finite.
  double TraceChange(double** invRe, double** invIm, const Complex* u0, const Complex* u1,
                     double s, double* determinant);
  // The same for the change e h* + h e* of row and column p (e = e_p), or
  // of the rows p and p2 in opposite directions (e = e_p - e_p2), written
  // as U = [nu e + h, nu e - h] (nu > 0): H^-1 e is read from the stored
  // inverse, so W costs one product with it instead of two.
  double TraceChangeOfRows(double** invRe, double** invIm, int p, int p2, double nu,
                           const Complex* h, double s, double* determinant);
  void Commit(double** invRe, double** invIm) const;

 private:
  // K from U and W, its inverse, W K^-1 and the trace change.
  double CompleteTraceChange(const Complex* u0, const Complex* u1, double s,
                             double* determinant);

  int n_;
  std::vector<Complex> w_;   // W, n x 2, row-major
  std::vector<Complex> wk_;  // W K^-1, n x 2, row-major
  std::vector<Complex> u0_, u1_;  // U of TraceChangeOfRows
};

}  // namespace orv
