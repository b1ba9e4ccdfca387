#pragma once
// Average efficiency factor of a cyclically developed partially replicated
// design, frequency by frequency.
//
// The generating array has n rows and m columns; entry (i, j) is -1 (row i
// absent from column j) or a shift 0..b-1. Developed over the b shifts, row i
// becomes b "treatments" of the represented design and column j b blocks;
// the rows are replicated y times and the blocks hold x plots (the primal
// design: rows = treatment groups, columns = half-locations; the dual:
// rows = half-locations, columns = groups). In the inexact case the rows have
// c_i = c or c - 1 present cells and are weighted by w_i = 1/sqrt(c_i).
//
// With T(i, j, d) the number of columns where rows i < j are both present
// and (shift_j - shift_i) mod b = d, frequency f of the scaled information
// matrix is the Hermitian n x n matrix
//   H_f[i][i] = e,   H_f[i][j] = -a w_i w_j sum_d T(i, j, d) exp(2 pi i f d / b),
// with a = 1/(x y), e = 1 - 1/x (exact) or a = 1/r, e = 1 - 1/r (inexact).
// The frequencies 1..b-1 give S = sum_f trace(H_f^-1); frequency 0 gives S0
// (its trivial direction removed), fixed for a start design since no move
// changes which cells are present. The average efficiency factor (harmonic
// mean of the canonical efficiency factors) is E = (n b - 1) / (S0 + S).
//
// A move gives one present cell (p, col) another shift: only row and column
// p of each H_f change, a Hermitian rank-two change evaluated by the
// Woodbury identity from the stored inverse of frequencies 1..b/2 (frequency
// b - f has the conjugate matrix and the same trace).
#include <vector>

#include "blocks/cyclic_design.h"
#include "frame/numeric/fourier_services.h"
#include "frame/numeric/work_poll.h"
#include "frame/numeric/fourier_services.h"

namespace orv {

// The represented design's sizes.
struct FourierDesignSizes {
  int rows = 0;         // n, rows of the generating array
  int columns = 0;      // m
  int shifts = 0;       // b
  int replication = 0;  // y, present cells of a row (c in the inexact case)
  int blockSize = 0;    // x, present rows of a column (r in the inexact case)
  bool inexact = false;

  double OffDiagonalScale() const;  // a
  double Diagonal() const;          // e
  // Treatments of the represented design, n b.
  int Treatments() const { return rows * shifts; }
};

// Present cells of each row.
std::vector<int> PresentCells(const IntRows& array);
// w_i: 1, or 1/sqrt(c_i) in the inexact case.
std::vector<double> RowWeights(const IntRows& array, bool inexact);

// Index of T(i, j, d), i < j, in the pair-difference table.
inline long long PairDifferenceIndex(int i, int j, int d, int b) {
  return (static_cast<long long>(j) * (j - 1) / 2 + i) * b + d;
}
// counts := T, n (n - 1)/2 x b entries (resized here).
void CountCyclicDifferences(int n, int m, int b, const IntRows& array, std::vector<int>* counts);

// S0 of the exact case: with M[i][i] = y and M[i][j] the columns where rows i
// and j are both present, trace((I - M/(y x) + J/n)^-1) - 1 (the all-ones
// direction has eigenvalue 1 there). 0 when the matrix is singular.
double ZeroFrequencyTrace(int m, int n, int y, int x, const IntRows& array);
// S0 of the inexact case: M[i][i] = c_i and the co-presence counts, weighted
// by w_i w_j (so its diagonal is 1); u_i proportional to sqrt(c_i) is the
// trivial direction (eigenvalue r of the weighted M), removed by inverting
// I - M/r + u u'/(u'u) and subtracting u u'/(u'u) again. 0 when singular.
double WeightedZeroFrequencyTrace(int m, int n, int c, int r, const IntRows& array);
// The zero-frequency trace of either case.
double ZeroFrequencySum(const FourierDesignSizes& sizes, const IntRows& array);

// Frequency tables and the stored inverse of H_f (index f; 0 unused).
struct FourierTables {
  FourierTables(int n, int b);
  OwnedRows<double> cosine, sine;
  std::vector<OwnedRows<double>> inverseRe, inverseIm;
};

// E := (n b - 1) / (S0 + S).
double FourierEfficiencyFactor(const FourierDesignSizes& sizes, double S0, double S);

// Builds H_f for f = 1..b-1 from the counts, inverts each and stores the
// inverses; *S := the sum of the traces, *E from S0 and S. A singular
// frequency ends the loop with *E := 0 and *S := 999999. Returns false then,
// and when the poll (charged after every frequency) stopped it.
bool FullFourierEfficiency(const FourierDesignSizes& sizes, const std::vector<int>& counts,
                           double S0, const std::vector<double>& weights, FourierTables* tables,
                           double* E, double* S, WorkPoll* poll = nullptr);

// Evaluates a start design: *S0 (`ZeroFrequencySum`), the counts and, when
// S0 >= 1e-7, `FullFourierEfficiency`, which fills the stored inverses.
// Returns E of the represented design: 0 when S0 is below 1e-7
// (disconnected) or a frequency is singular.
double EvaluateStartDesign(const FourierDesignSizes& sizes, const IntRows& array,
                           FourierTables* tables, double* S0, double* S);

// One proposed shift change of the generating array.
struct ShiftMove {
  int row = 0;
  int column = 0;
  int newShift = 0;
  int oldShift = 0;
};

// Proposes and writes a move: random draws row = Rand() % rows, column =
// Rand() % columns, new = Rand() % b in that order; systematic advances
// (new, row, column) like an odometer from *move, new fastest. Either repeats
// until the cell holds a shift other than new. Returns false (nothing
// changed) when the array has no move (b < 2 or no present cell).
bool InterchangeTreatments(bool systematic, int b, IntRows* array, ShiftMove* move);
inline void UndoInterchange(const ShiftMove& move, IntRows* array) {
  (*array)[move.row][move.column] = move.oldShift;
}

// What the evaluation of a move keeps for its commit: per frequency
// 1..b/2 the change measure nu and the Woodbury factors.
class FourierMoveEvaluation {
 public:
  FourierMoveEvaluation(int n, int b);
  std::vector<double> nu;
  std::vector<HermitianRankTwoUpdate> updates;
  std::vector<HermitianRankTwoUpdate::Complex> zeta, u0, u1;
};

// trace(H_f^-1) from the stored inverse.
double StoredTrace(const FourierTables& tables, int f, int n);
// The reciprocal sum over frequencies 1..b-1 of the stored inverses (each f
// up to b/2 counted twice unless f = b - f).
double StoredReciprocalSum(const FourierDesignSizes& sizes, const FourierTables& tables);

// The reciprocal sum S' of the design after the move already written into
// the array. A sum beyond 999999 in magnitude (or not finite) is singular:
// *singular := true and 999999 is returned.
double FourierEfficiency(const FourierDesignSizes& sizes, const IntRows& array,
                         const ShiftMove& move, const std::vector<double>& weights,
                         FourierTables* tables, FourierMoveEvaluation* evaluation,
                         bool* singular);

// After the move evaluated last is kept: the stored inverse of every
// frequency 1..b/2 with nu > 1e-7 becomes that of the new design.
void UpdateFourierComponents(const FourierDesignSizes& sizes,
                             const FourierMoveEvaluation& evaluation, FourierTables* tables);

}  // namespace orv
