#pragma once
// The units' information left after periods and subjects are fitted.
//
// One subject's errors have the inverse covariance (up to a factor) R, p x p,
// by CorrelationModel (rho = CorrelationParameter):
//   0 uncorrelated      R = I
//   1 linear variance   diagonal 1, 2, ..., 2, 1; R[j][j+-1] = -1
//   2 exponential       diagonal 1, 1 + rho^2, ..., 1 + rho^2, 1; R[j][j+-1] = -rho
//   3 (as built)        every entry rho (no design is connected under it)
// With V^-1 the block diagonal of one R per subject and Z (N x (p + n)) the
// period and subject indicators (unit u = s p + j has 1 in column j and in
// column p + s), the residual matrix of the N = p n units is
//   Q = V^-1 - V^-1 Z (Z' V^-1 Z)^- Z' V^-1.
// The generalised inverse comes from A = Z'V^-1 Z + u u'/(p + n), u = (1 on the
// periods, -1 on the subjects), inverted in place by the frame's full-pivot
// Gauss-Jordan, minus u u'/(p + n) again. Its singular flag is ignored on
// purpose: under CorrelationModel 1 every row of R sums to 0, A is singular,
// and the partly reduced matrix still holds the generalised inverse in the
// block that Q uses.
#include "frame/numeric/work_poll.h"

namespace orv {

// R by the correlation model (p x p, overwritten).
void WithinSubjectMatrix(int p, int correlationModel, double rho, double** R);

// The diagonal summaries of R the ideal design uses: R[0][0], R[1][1] and the
// mean of R[j][j] over j = 2..p-1 (0 when p = 2).
struct DiagonalSummaries {
  double R00 = 0.0;
  double R11 = 0.0;
  double RLater = 0.0;
};

// Q (N x N, N = p n, allocated by the caller) and the summaries of R. False
// when a work table cannot be allocated or the poll stopped the work
// (poll->Stopped() tells; Q is then incomplete).
bool BuildResidualMatrix(int p, int n, double rho, double** Q, int correlationModel,
                         DiagonalSummaries& summaries, WorkPoll* poll = nullptr);

// Dense products on row-pointer matrices; zero entries of the sparse factor
// (A, V) are skipped, so indicator and block-diagonal factors cost little.
// Their n x n results are written row by row, and the poll, when given, is
// charged for every row: false, C incomplete, once it stops the work.
// C := A B A' (A n x m, B m x m symmetric); the upper triangle is computed
// and mirrored. False when the n x m work table cannot be allocated.
bool TripleProduct(int n, int m, double** A, double** B, double** C, WorkPoll* poll = nullptr);
// C := I - A B A'.
bool IdentityResidual(int n, int m, double** A, double** B, double** C, WorkPoll* poll = nullptr);
// C := V - V T V for symmetric V and T (n x n); C may be T itself.
bool PrecisionResidual(int n, double** V, double** T, double** C, WorkPoll* poll = nullptr);

}  // namespace orv
