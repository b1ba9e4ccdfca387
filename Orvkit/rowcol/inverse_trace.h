#pragma once
// The trace of the inverse of a symmetric positive definite matrix, which is
// all the exact efficiency factors of the row-column searches need.
#include "frame/numeric/work_poll.h"

namespace orv {

// *trace := tr A^-1 for the symmetric n x n A held in its upper triangle (A
// is overwritten). Up to kGaussJordanLimit rows by sweeping every pivot
// (SweptTrace); above it through the Cholesky factor
// (SymmetricPositiveInverse, after the lower triangle is filled), which stays
// in the cache: a matrix of 1,812 rows took half a minute to sweep. False
// when A is singular (a pivot at most 1e-7) or the poll stopped the work.
bool InverseTrace(int n, double** A, double* trace, WorkPoll* poll = nullptr);

}  // namespace orv
