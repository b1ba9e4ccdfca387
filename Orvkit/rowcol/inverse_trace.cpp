/*
 * Chooses between two routes to the trace by matrix size; the larger one inverts A in place and
 * sums its diagonal.
 */
#include "rowcol/inverse_trace.h"

#include "frame/numeric/matrix_services.h"

namespace orv {

bool InverseTrace(int n, double** A, double* trace, WorkPoll* poll) {
  if (n <= kGaussJordanLimit) return SweptTrace(n, A, trace, poll);
  for (int x = 0; x < n; ++x)
    for (int y = x + 1; y < n; ++y) A[y][x] = A[x][y];
  // On failure *trace keeps its old value.
  if (SymmetricPositiveInverse(n, A, poll) != 0) return false;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += A[i][i];
  *trace = sum;
  return true;
}

}  // namespace orv
