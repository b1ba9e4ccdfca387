#pragma once
// Generalised inverses of a crossover information matrix C (q x q, symmetric,
// row pointers), computed in place.
//
// Projector route: for a connected design C + P is invertible, P the model's
// null-space projector, and H = (C + P)^-1 - P is a generalised inverse of C
// with H v = 0 for every v in P's range.
// Eigen route: the Moore-Penrose pseudo-inverse from the eigen-decomposition
// (Householder reduction to tridiagonal form, then the QL algorithm with
// implicit shifts), counting the eigenvalues above 1e-7 as the rank.
//
// Every routine here takes an optional outOfMemory flag: a work table that
// cannot be allocated sets it and the call reports failure (1). Both routes
// also take an optional poll, asked every few rows of their O(n^3) work: once
// it has stopped, the route ends at once and reports failure (not 0), A then
// holding no inverse.
#include "frame/numeric/work_poll.h"

namespace orv {

// A := (A + P)^-1 - P; 1 when A + P is singular (the frame's Gauss-Jordan).
int ProjectorInverse(int n, double** A, double** P, bool* outOfMemory = nullptr,
                     WorkPoll* poll = nullptr);

// A := the pseudo-inverse of the symmetric A; *rank := the eigenvalues above
// 1e-7. Returns 1 when *rank < rankWanted, else 0.
int EigenPseudoInverse(int n, double** A, int rankWanted, int* rank, bool* outOfMemory = nullptr,
                       WorkPoll* poll = nullptr);

// Route 0: ProjectorInverse with P. Any other route: EigenPseudoInverse asking
// for rank 99, so with fewer than 99 parameters it reports 1 although the
// pseudo-inverse is stored (the ideal design ignores the result). The poll
// is asked by the eigen route only.
int InvertInformationMatrix(int q, double** A, double** P, int route, bool* outOfMemory = nullptr,
                            WorkPoll* poll = nullptr);

// The steps of the eigen route, on 1-based arrays (index 0 unused).
// a (n x n, symmetric) := the orthogonal matrix of the reduction; d := the
// diagonal, e := the sub-diagonal (e[1] = 0) of the tridiagonal form.
void Tridiagonalize(double** a, int n, double* d, double* e, WorkPoll* poll = nullptr);
// d := the eigenvalues of the tridiagonal (d, e) and z := z times the
// eigenvectors (as columns); e is destroyed. An eigenvalue that needs a 31st
// iteration prints "Too many iterations in tqli" on standard output and goes
// on.
void TridiagonalQL(double* d, double* e, int n, double** z, WorkPoll* poll = nullptr);
// sqrt(a^2 + b^2) without overflow or destructive underflow.
double Pythag(double a, double b);

}  // namespace orv
