#pragma once
// The small linear programme behind the row-column bound.
//
// Variables x[i][j] >= 0 (i, j = 0..r) count the ordered treatment pairs that
// meet i times in rows and j times in columns. Constraints:
//   sum i x[i][j] = v r (c - 1),  sum j x[i][j] = v r (k - 1),
//   sum x[i][j]   = v (v - 1);
// objective: minimise z = sum (i k + j c)^2 x[i][j].
//
// With three equality rows every vertex has at most three nonzero variables,
// so the programme is solved exactly by enumerating the nonsingular 3 x 3
// bases whose solution is non-negative and keeping the cheapest. The basis
// solutions are found by Cramer's rule in 64-bit integers, so feasibility is
// decided without rounding.

namespace orv {

struct RowColumnProgrammeResult {
  bool feasible = false;  // false: no non-negative solution exists
  double z = 0.0;         // the minimum of the objective when feasible
};

// Throws std::bad_alloc when its (r + 1)^2 columns do not fit in memory.
RowColumnProgrammeResult SolveRowColumnProgramme(int v, int k, int c, int r);

// The solver's classic interface: *finished := 1; *phase := 2 when no
// feasible point exists, 1 otherwise; *value := -z (0 when infeasible).
void SolveBoundedSimplex(int v, int k, int c, int r, int* finished, int* phase,
                         double* value);

}  // namespace orv
