/*
 * Scores a generating array by summing traces of inverted frequency matrices, then rescores it
 * cheaply after single shift changes. EvaluateStartDesign runs first: it checks frequency 0,
 * counts the shift differences and fills the inverses in FourierTables. In a search,
 * InterchangeTreatments then writes a move into the array and FourierEfficiency computes the new
 * sum from the stored inverses. A kept move must be followed by UpdateFourierComponents with that
 * same evaluation, and a rejected one by UndoInterchange, or the array and the inverses no longer
 * describe the same design.
 */
#include "blocks/prep_fourier.h"

#include <cmath>
#include <cstddef>

#include "frame/numeric/matrix_services.h"
#include "platform/runtime_random.h"

namespace orv {

namespace {

// Serves both as the sum reported for a design that cannot be scored and as the largest magnitude
// accepted from a move.
constexpr double kSingularSum = 999999.0;

// Columns in which rows i and j are both present.
OwnedRows<double> CoPresence(int m, int n, const IntRows& array) {
  OwnedRows<double> M(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int col = 0; col < m; ++col)
        if (array[i][col] >= 0 && array[j][col] >= 0) M[i][j] += 1.0;
  return M;
}

double Trace(const OwnedRows<double>& M, int n) {
  double trace = 0.0;
  for (int i = 0; i < n; ++i) trace += M[i][i];
  return trace;
}

// The frequencies 1..b/2 evaluated during the search and their weight: 2,
// or 1 for the self-conjugate frequency b/2 of an even b.
int FrequencyWeight(int f, int b) { return (f == b - f) ? 1 : 2; }

}  // namespace

// The inexact scale leaves out the replication because the row weights already bring in 1/sqrt(c_i
// c_j); in the exact case the weights are 1, so it has to be divided out here.
double FourierDesignSizes::OffDiagonalScale() const {
  return inexact ? 1.0 / blockSize : 1.0 / (static_cast<double>(blockSize) * replication);
}

double FourierDesignSizes::Diagonal() const { return 1.0 - 1.0 / blockSize; }

std::vector<int> PresentCells(const IntRows& array) {
  std::vector<int> cells(array.size(), 0);
  for (std::size_t i = 0; i < array.size(); ++i)
    for (int shift : array[i]) cells[i] += shift >= 0 ? 1 : 0;
  return cells;
}

std::vector<double> RowWeights(const IntRows& array, bool inexact) {
  std::vector<double> weights(array.size(), 1.0);
  if (!inexact) return weights;
  const std::vector<int> cells = PresentCells(array);
  // A row without present cells gets weight 0 instead of a division by zero. Moves leave presence
  // unchanged, so the weights of a start design stay valid throughout a search.
  for (std::size_t i = 0; i < cells.size(); ++i)
    weights[i] = cells[i] > 0 ? 1.0 / std::sqrt(static_cast<double>(cells[i])) : 0.0;
  return weights;
}

void CountCyclicDifferences(int n, int m, int b, const IntRows& array, std::vector<int>* counts) {
  // The index of pair (0, n) is one past the last entry, which makes it the table size: n = 3 and
  // b = 4 give 3 * 4 = 12.
  counts->assign(static_cast<std::size_t>(PairDifferenceIndex(0, n, 0, b)), 0);
  for (int j = 1; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      for (int col = 0; col < m; ++col) {
        if (array[i][col] < 0 || array[j][col] < 0) continue;
        // Shifts lie in 0..b-1, so one addition of b is enough to wrap the difference: shifts 2
        // and 0 with b = 4 give -2, then 2.
        int d = array[j][col] - array[i][col];
        if (d < 0) d += b;
        ++(*counts)[static_cast<std::size_t>(PairDifferenceIndex(i, j, d, b))];
      }
    }
  }
}

double ZeroFrequencyTrace(int m, int n, int y, int x, const IntRows& array) {
  OwnedRows<double> M = CoPresence(m, n, array);
  const double yx = static_cast<double>(y) * x;
  for (int i = 0; i < n; ++i) {
    // The diagonal must be set before the inner loop, which reads each count once and overwrites
    // it in place.
    M[i][i] = y;
    for (int j = 0; j < n; ++j) M[i][j] = (i == j ? 1.0 : 0.0) - M[i][j] / yx + 1.0 / n;
  }
  // The 0 returned for a failed inversion is what EvaluateStartDesign takes as disconnected.
  if (GaussJordanInverse(n, M.rows()) != 0) return 0.0;
  return Trace(M, n) - 1.0;
}

double WeightedZeroFrequencyTrace(int m, int n, int c, int r, const IntRows& array) {
  (void)c;  // the rows' own counts c_i set the diagonal
  OwnedRows<double> M = CoPresence(m, n, array);
  const std::vector<int> cells = PresentCells(array);
  const std::vector<double> w = RowWeights(array, true);
  // Trivial direction u_i = sqrt(c_i): the weighted M has u as eigenvector
  // with eigenvalue r, as every column holds r present rows.
  double uu = 0.0;
  // uu is the number of present cells and divides the projection, so it must not be 0. Rows of 3,
  // 2, 3, 2, 3 and 2 cells give 15.
  for (int i = 0; i < n; ++i) uu += cells[i];
  for (int i = 0; i < n; ++i) {
    M[i][i] = cells[i];
    for (int j = 0; j < n; ++j) {
      const double projection = std::sqrt(static_cast<double>(cells[i]) * cells[j]) / uu;
      M[i][j] = (i == j ? 1.0 : 0.0) - M[i][j] * w[i] * w[j] / r + projection;
    }
  }
  if (GaussJordanInverse(n, M.rows()) != 0) return 0.0;
  double trace = 0.0;
  // The subtracted parts cells[i] / uu add up to 1, the trivial direction's share of the trace.
  for (int i = 0; i < n; ++i) trace += M[i][i] - cells[i] / uu;
  return trace;
}

double ZeroFrequencySum(const FourierDesignSizes& s, const IntRows& array) {
  return s.inexact ? WeightedZeroFrequencyTrace(s.columns, s.rows, s.replication, s.blockSize, array)
                   : ZeroFrequencyTrace(s.columns, s.rows, s.replication, s.blockSize, array);
}

FourierTables::FourierTables(int n, int b)
    : cosine(b, b), sine(b, b), inverseRe(static_cast<std::size_t>(b)),
      inverseIm(static_cast<std::size_t>(b)) {
  BuildFourierTables(b, cosine.rows(), sine.rows());
  // Slot 0 stays empty because frequency 0 is handled by ZeroFrequencySum. The slots above b/2 are
  // filled by the full evaluation only; later moves do not refresh them.
  for (int f = 1; f < b; ++f) {
    inverseRe[f] = OwnedRows<double>(n, n);
    inverseIm[f] = OwnedRows<double>(n, n);
  }
}

// For 6 rows and 3 shifts with S0 = 5.2222 and S = 16.7376 this is 17 / 21.9598 = 0.7741.
double FourierEfficiencyFactor(const FourierDesignSizes& sizes, double S0, double S) {
  return (sizes.Treatments() - 1) / (S0 + S);
}

bool FullFourierEfficiency(const FourierDesignSizes& sizes, const std::vector<int>& counts,
                           double S0, const std::vector<double>& w, FourierTables* tables,
                           double* E, double* S, WorkPoll* poll) {
  const int n = sizes.rows, b = sizes.shifts;
  const double a = sizes.OffDiagonalScale(), e = sizes.Diagonal();
  OwnedRows<double> A(n, n), B(n, n);
  FrequencyInverseWork work(n);
  *S = 0.0;
  for (int f = 1; f < b; ++f) {
    const double* cosine = tables->cosine[f];
    const double* sine = tables->sine[f];
    for (int i = 0; i < n; ++i) {
      A[i][i] = e;
      B[i][i] = 0.0;
      // Only pairs i < j have counts, so the upper triangle is computed and mirrored: the real
      // part is symmetric, the imaginary part changes sign and is zero on the diagonal.
      for (int j = i + 1; j < n; ++j) {
        double re = 0.0, im = 0.0;
        for (int d = 0; d < b; ++d) {
          const int t = counts[static_cast<std::size_t>(PairDifferenceIndex(i, j, d, b))];
          re += t * cosine[d];
          im += t * sine[d];
        }
        A[i][j] = A[j][i] = -(a * re * w[i] * w[j]);
        B[i][j] = -(a * im * w[i] * w[j]);
        B[j][i] = -B[i][j];
      }
    }
    double trace = 0.0;
    if (!InvertHermitianParts(n, A.rows(), B.rows(), tables->inverseRe[f].rows(),
                              tables->inverseIm[f].rows(), &work, &trace)) {
      *E = 0.0;
      *S = kSingularSum;
      return false;
    }
    *S += trace;
    // The matrices of a frequency and their inverse.
    if (!ChargeWork(poll, static_cast<int64_t>(n) * n * (b + 4 * n))) {
      *E = 0.0;
      *S = kSingularSum;
      // A stop by the poll leaves the same E, S and return value as a singular frequency, so these
      // outputs alone do not tell the two apart.
      return false;
    }
  }
  *E = FourierEfficiencyFactor(sizes, S0, *S);
  return true;
}

double EvaluateStartDesign(const FourierDesignSizes& sizes, const IntRows& array,
                           FourierTables* tables, double* S0, double* S) {
  *S0 = ZeroFrequencySum(sizes, array);
  *S = kSingularSum;
  // Returning here leaves the stored inverses unfilled, so a design that fails this test must not
  // go on to FourierEfficiency.
  if (*S0 < 1e-7) return 0.0;
  std::vector<int> counts;
  CountCyclicDifferences(sizes.rows, sizes.columns, sizes.shifts, array, &counts);
  double E = 0.0;
  // The returned flag is not needed: on failure E is already 0 and S is 999999.
  FullFourierEfficiency(sizes, counts, *S0, RowWeights(array, sizes.inexact), tables, &E, S);
  return E;
}

bool InterchangeTreatments(bool systematic, int b, IntRows* array, ShiftMove* move) {
  IntRows& g = *array;
  const int rows = static_cast<int>(g.size());
  const int columns = rows > 0 ? static_cast<int>(g[0].size()) : 0;
  if (b < 2 || rows == 0 || columns == 0) return false;
  bool present = false;
  for (const auto& row : g)
    for (int shift : row) present = present || shift >= 0;
  // The loop below has no other exit than a valid proposal. Two or more shifts and one present
  // cell guarantee that one exists.
  if (!present) return false;

  for (;;) {
    if (systematic) {
      // The shift advances before the first proposal, so a fresh move starts with shift 1 in cell
      // (0, 0). With b = 3 and two rows, shift 2 in row 0 is followed by shift 0 in row 1, and
      // shift 2 in row 1 by shift 0 in row 0 of the next column.
      if (move->newShift < b - 1) {
        ++move->newShift;
      } else {
        move->newShift = 0;
        if (++move->row >= rows) {
          move->row = 0;
          if (++move->column >= columns) move->column = 0;
        }
      }
    } else {
      // The order of the three draws fixes which moves a given seed produces.
      move->row = Rand() % rows;
      move->column = Rand() % columns;
      move->newShift = Rand() % b;
    }
    const int held = g[move->row][move->column];
    // Absent cells are passed over, which keeps presence, and with it S0 and the weights,
    // constant. The old shift is saved before the cell is overwritten so that the move can be
    // undone.
    if (held >= 0 && held != move->newShift) {
      move->oldShift = held;
      g[move->row][move->column] = move->newShift;
      return true;
    }
  }
}

// The vectors have b/2 + 1 entries so that the frequency is the index itself; entry 0 is unused.
FourierMoveEvaluation::FourierMoveEvaluation(int n, int b)
    : nu(static_cast<std::size_t>(b / 2 + 1), 0.0),
      updates(static_cast<std::size_t>(b / 2 + 1), HermitianRankTwoUpdate(n)),
      zeta(static_cast<std::size_t>(n)), u0(static_cast<std::size_t>(n)),
      u1(static_cast<std::size_t>(n)) {}

// The real part is enough, as the diagonal of a Hermitian matrix is real.
double StoredTrace(const FourierTables& tables, int f, int n) { return Trace(tables.inverseRe[f], n); }

double StoredReciprocalSum(const FourierDesignSizes& sizes, const FourierTables& tables) {
  double sum = 0.0;
  // For b = 6 the weights are 2, 2 and 1, which covers the five frequencies 1..5.
  for (int f = 1; f <= sizes.shifts / 2; ++f)
    sum += FrequencyWeight(f, sizes.shifts) * StoredTrace(tables, f, sizes.rows);
  return sum;
}

double FourierEfficiency(const FourierDesignSizes& sizes, const IntRows& array,
                         const ShiftMove& move, const std::vector<double>& w,
                         FourierTables* tables, FourierMoveEvaluation* ev, bool* singular) {
  using Complex = HermitianRankTwoUpdate::Complex;
  const int n = sizes.rows, b = sizes.shifts, p = move.row;
  // Multiplied by nu this gives 2 nu / a, the reciprocal of the factor a / (2 nu) in the rank-two
  // change below.
  const double scale = 2.0 / sizes.OffDiagonalScale();
  double sum = 0.0;
  for (int f = 1; f <= b / 2; ++f) {
    // zeta_i: the change of H_f[p][i] divided by -a; g_i = conj(zeta_i).
    double norm2 = 0.0;
    for (int i = 0; i < n; ++i) {
      // The array already holds the new shift, but only in row p, which is skipped; the old and
      // new shifts of that row come from the move. Rows absent from the column share no block with
      // p there and contribute no change.
      const int s = array[i][move.column];
      if (i == p || s < 0) {
        ev->zeta[i] = 0.0;
        continue;
      }
      int dNew = s - move.newShift, dOld = s - move.oldShift;
      if (dNew < 0) dNew += b;
      if (dOld < 0) dOld += b;
      const double weight = w[p] * w[i];
      ev->zeta[i] = Complex(weight * (tables->cosine[f][dNew] - tables->cosine[f][dOld]),
                            weight * (tables->sine[f][dNew] - tables->sine[f][dOld]));
      norm2 += std::norm(ev->zeta[i]);
    }
    const double nu = std::sqrt(norm2);
    ev->nu[f] = nu;
    double trace = StoredTrace(*tables, f, n);
    // A frequency the move does not affect keeps its stored trace, which also avoids the division
    // by a vanishing nu. With b even, f = b/2 sees just the parity of a shift, so changing it by 2
    // gives nu = 0.
    if (nu > 1e-7) {
      // H' - H_f = -(a / 2 nu) ((z + g)(z + g)* - (z - g)(z - g)*), z = nu e_p.
      for (int i = 0; i < n; ++i) {
        const Complex z = (i == p) ? Complex(nu, 0.0) : Complex(0.0, 0.0);
        const Complex g = std::conj(ev->zeta[i]);
        ev->u0[i] = z + g;
        ev->u1[i] = z - g;
      }
      double determinant = 0.0;
      trace += ev->updates[f].TraceChange(tables->inverseRe[f].rows(), tables->inverseIm[f].rows(),
                                          ev->u0.data(), ev->u1.data(), nu * scale, &determinant);
    }
    sum += FrequencyWeight(f, b) * trace;
  }
  *singular = !(std::fabs(sum) <= kSingularSum);
  return *singular ? kSingularSum : sum;
}

void UpdateFourierComponents(const FourierDesignSizes& sizes,
                             const FourierMoveEvaluation& evaluation, FourierTables* tables) {
  for (int f = 1; f <= sizes.shifts / 2; ++f) {
    // This limit must match the one in FourierEfficiency: below it, updates[f] was not recomputed
    // and may still hold the factors of an earlier move.
    if (evaluation.nu[f] > 1e-7)
      evaluation.updates[f].Commit(tables->inverseRe[f].rows(), tables->inverseIm[f].rows());
  }
}

}  // namespace orv
