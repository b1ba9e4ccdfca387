#pragma once
// Alpha designs: resolvable designs of v = k s treatments in r replicates of
// s blocks of k plots, generated from a small array over an abelian group
// Gamma = Z_q x Z_n of order s (n = 1 without contiguous column groups, so
// Gamma = Z_s; q = s / n).
//
// The generating array holds, for every replicate and plot position l < k,
// an element (c, a) of Gamma, stored as c n + a. Block b = j n + t of the
// replicate receives at position l the treatment
//   l s + ((c + j) mod q) n + ((a + t) mod n).
// With contiguous column groups the replicates form G groups of z_g
// consecutive replicates; each group's table has R_g = ceil(z_g / s) s rows,
// the z_g real rows followed by reservoir rows that hold the values the group
// does not use, so that every column of a table holds each value R_g / s
// times. The searches exchange values inside a column, which keeps this.
//
// Evaluation: with D(i, j, d) the number of positions where replicates i < j
// differ by d in Gamma, each character f of Gamma gives the Hermitian r x r
// matrix A_f = I - M_f / (r k) with diagonal 1 - 1/r and
// M_f[i][j] = sum_d D(i, j, d) chi_f(d). With T = sum over f = 1..s-1 of
// trace(A_f^-1), the average efficiency factor (harmonic mean of the
// canonical efficiency factors) is
//   E = (v - 1) / ((v - 1) - r (s - 1) + T).
// This is the cyclic Fourier evaluation of blocks/prep_fourier.h with the
// replicates as rows, the plot positions as columns and the characters of
// Gamma in the frequency tables.
#include <functional>
#include <vector>

#include "blocks/cyclic_design.h"
#include "blocks/prep_fourier.h"

namespace orv {

struct AlphaSizes {
  int k = 0;  // plots per block
  int s = 0;  // blocks per replicate
  int r = 0;  // replicates
  int n = 1;  // column-group size (contiguous columns); 1 without contiguity
  int q = 0;  // s / n
  bool contiguous = false;
  std::vector<int> groupSizes;  // z_g, real rows (replicates) of group g
  std::vector<int> groupRows;   // R_g, real and reservoir rows of group g

  int Treatments() const { return k * s; }
  int Groups() const { return static_cast<int>(groupSizes.size()); }
};

// Sizes of an alpha design. Without contiguity n must be 1 and groupSizes is
// ignored (one group of r replicates, no reservoir). With contiguity n must
// divide s and the group sizes must be positive and add up to r. Returns
// false (with *error set) for sizes that cannot be generated.
bool AlphaSizesOf(int k, int s, int r, bool contiguous, int n, const std::vector<int>& groupSizes,
                  AlphaSizes* sizes, const char** error);

// The generating array: one table per replicate group (R_g rows of k
// values), and with contiguity the column-group counts counts[g][l][c], the
// real rows of group g whose value at position l lies in column group c.
struct AlphaArray {
  std::vector<IntRows> groups;
  std::vector<IntRows> counts;
};
// An array of zeros of the right shape (counts left zero).
AlphaArray MakeAlphaArray(const AlphaSizes& sizes);
// The real rows of all groups, group by group: the design's replicates.
std::vector<const int*> ReplicateRows(const AlphaSizes& sizes, const AlphaArray& array);

// Group arithmetic on elements c n + a of Z_q x Z_n: y - x.
inline int GroupDifference(int x, int y, int q, int n) {
  int c = y / n - x / n, a = y % n - x % n;
  if (c < 0) c += q;
  if (a < 0) a += n;
  return c * n + a;
}

// Random permutation of a[0..m-1]: for j = m down to 1, the entry at
// Rand() % j is taken out, a[x + 1..j - 1] move one place forward and the
// taken value goes to a[j - 1] (one Rand() call for every j).
void ShuffleValues(int m, int* a);

// The smallest sum of squares of q class counts adding up to z.
int BalancedSquareSum(int z, int q);

// A random generating array. Without contiguity every value is Rand() % s,
// replicate by replicate, position by position. With contiguity each group's
// columns are filled from the value sequence w[x] = ((x / q) mod n) +
// (x mod q) n (each value R_g / s times), shuffled until the real rows'
// column-group counts are balanced (`BalancedSquareSum`); the counts are
// recorded. stopRequested (optional) is asked after every rejected column
// shuffle; returns false when it answered true (the array is then partial).
bool RandomGeneratingArray(const AlphaSizes& sizes, AlphaArray* array,
                           const std::function<bool()>& stopRequested = {});

// Characters of Z_q x Z_n: row f = f1 n + f2, column d = c n + a,
// angle = a 2 pi f2 / n + c 2 pi f1 / q (each product left to right).
void BuildProductFourierTables(int q, int n, double** cosine, double** sine);

// D, (r - 1) r / 2 x s entries indexed by PairDifferenceIndex(i, j, d, s)
// (resized here).
void CountReplicateDifferences(const AlphaSizes& sizes, const AlphaArray& array,
                               std::vector<int>* D);

// The alpha design as a cyclic design for the Fourier services: r rows of k
// columns developed over s shifts, diagonal 1 - 1/r, scale 1/(r k).
FourierDesignSizes AlphaFourierSizes(const AlphaSizes& sizes);
// Frequency tables and stored inverses for the sizes, with the characters
// of Z_q x Z_n.
FourierTables AlphaFourierTables(const AlphaSizes& sizes);

// Full evaluation: inverts A_f for f = 1..s-1 from D into the stored
// inverses of tables and sets *T. Returns false when some A_f is singular
// (the design is disconnected) or the poll stopped it; *T is then left
// unchanged.
bool InvertFrequencyMatrices(const AlphaSizes& sizes, const std::vector<int>& D,
                             FourierTables* tables, double* T, WorkPoll* poll = nullptr);

// E from the trace sum (1 when s = 1).
double AlphaEfficiencyFactor(const AlphaSizes& sizes, double T);

// Counts the differences and inverts: E of the array, 0 when disconnected
// (or stopped by the poll).
double EvaluateGeneratingArray(const AlphaSizes& sizes, const AlphaArray& array,
                               FourierTables* tables, double* T, WorkPoll* poll = nullptr);

// The developed design, design[replicate][position][block] (r x k x s).
void DevelopAlphaDesign(const AlphaSizes& sizes, const AlphaArray& array, int*** design);

}  // namespace orv
