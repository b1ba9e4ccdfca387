#pragma once
// The information matrix of a design's treatment parameters and the
// contrast matrix of the direct effects.
//
// With Q the residual matrix of the units (crossover_residual.h), X the
// unit-by-cell incidence of the cell design E and T the parameter map:
//   B = Q X           (N x Nc; the search keeps it current move by move)
//   C = T' X' Q X T   (q x q)
// C is formed as (XT)' Q (XT) through the N x q matrix Q X T, never through
// the Nc x Nc matrix X'QX (for model 8, Nc grows as t^3).
//
//   BuildInformationMatrix(model, cellIndex, t, p, n, D, E, Q, B, C);
#include "crossover/crossover_model.h"
#include "frame/numeric/work_poll.h"

namespace orv {

// E := the cell design of D, B := Q X, C := T'X'QXT (symmetric). Every table
// is the caller's (E p x n, Q N x N, B N x Nc, C q x q). False when the N x q
// work table cannot be allocated, or when the poll, charged for every row of
// B, of QXT and for every unit's rows of C, stopped the work (B and C are
// then incomplete).
bool BuildInformationMatrix(const CrossoverModel& model, const CellParameters& cellIndex, int t,
                            int p, int n, int** D, int** E, double** Q, double** B, double** C,
                            WorkPoll* poll = nullptr);

// The t x t contrast matrix from the weights w[i][j], i < j < t (entries of
// magnitude 1e-7 or less count as 0): M[i][j] = M[j][i] = -w[i][j],
// M[i][i] = sum over j != i of |w|. For non-negative weights
//   trace(M H) = sum over i < j of w[i][j] (H[i][i] + H[j][j] - 2 H[i][j]),
// the weighted sum of the pairwise variances of direct-effect differences.
void BuildContrastMatrix(int t, const double (*weights)[kCrossoverMaxTreatments], double** M);

}  // namespace orv
