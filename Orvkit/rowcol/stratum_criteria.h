#pragma once
// Stratum criteria and exact efficiency factors of resolvable row-column
// designs, from the intersections of the rows and columns of every pair of
// replicates (never from v x v concurrence matrices).
//
// Sizes: r replicates, each k rows by s columns holding the v = k s
// treatments once; design[i][a][d] is the treatment in row a, column d of
// replicate i. A pair of replicates j < i has the number
// p = i (i - 1) / 2 + j (`ReplicatePairNumber`); there are P = r (r - 1) / 2.
//
// Per pair p = (j, i), j < i, four cross tables count the treatments that
// lie in a line of replicate j and a line of replicate i; the first index
// always belongs to the lower replicate j:
//   RR[p] k x k  (row of j, row of i)      CR[p] s x k  (column of j, row of i)
//   RC[p] k x s  (row of j, column of i)   CC[p] s x s  (column of j, column of i)
//
// Criteria c[0..2] (row-column, columns, rows, the order of the efficiency
// factors): with N_R, N_C the treatment-by-row and treatment-by-column
// incidences, A = N_R N_R' / s and B = N_C N_C' / k,
//   c[2] = k^2 s^2 tr(A^2) = k^2 (2 sum RR^2 + r k s^2)
//   c[1] = k^2 s^2 tr(B^2) = s^2 (2 sum CC^2 + r s k^2)
//   c[0] = k^2 s^2 tr((A + B)^2) = 2 v (sum CR^2 + sum RC^2 + v r) + c[1] + c[2]
// all whole numbers held as doubles.
//
// Stratum matrix M: (k + s) r square, only its upper triangle built and read.
// Rows of all replicates first (row a of replicate i at i k + a), then the
// columns (column d of replicate i at k r + i s + d). It is the information
// matrix of the rows and columns within replicates after eliminating
// treatments (row indices scaled by 1/sqrt(s), columns by 1/sqrt(k)), plus
// 1/2 a_i a_i' for every replicate and b b' / (2 r), which make it
// nonsingular for a connected design; `ExactStratumEfficiency` corrects for
// them. Its blocks give the three strata: rows [0, k r), columns
// [k r, (k + s) r), row-column the whole matrix.
//
// With many replicates M outgrows the treatments ((k + s) r > 2 v, as with
// 100 replicates of 2 rows): the tables then hold no M, and the exact
// efficiency factors come from the v x v treatment information matrices
// instead (`TreatmentStratumEfficiency`).
//
// Typical use by a search:
//   StratumTables t(v, k, s, r);
//   BuildPositionIndex(r, k, s, design, t.index.get());
//   BuildCrossTables(v, k, s, r, t.pairs, t.index.get(), t.RR.get(), ...);
//   ComputeStratumCriteria(...);  BuildStratumMatrix(k, s, r, t.M.get(), ...);
//   per proposed exchange: StratumCriteriaChange(...)      O(r)
//   per accepted exchange: UpdateStratumTables(...)        O(r)
//   per recorded design:   StratumEfficiency(t, ...)      one sweep per stratum
#include "frame/records/row_tables.h"
#include "frame/state/output_design.h"
#include "frame/numeric/work_poll.h"

namespace orv {

inline int ReplicatePairNumber(int j, int i) { return i * (i - 1) / 2 + j; }

// True when the v x v treatment form of the exact efficiency factors is the
// smaller: 2 v < (k + s) r.
bool TreatmentFormIsSmaller(int v, int k, int s, int r);

// Whether the tables of one design (index, cross tables, M or C, and the
// sweep's copy of M), with `plotInts` further ints per plot of the search's
// own, fit under the library's cap of a search's tables; checked before
// they are allocated. 100 replicates of 2 x 650 would otherwise ask for 8 GB.
TableNeed StratumTablesFit(int v, int k, int s, int r, int plotInts);

// The index, cross tables and the working matrix of the exact efficiency
// factors of one design, owned together: M, or in the treatment form a
// v x v work table C (and no M).
struct StratumTables {
  StratumTables(int v, int k, int s, int r);

  int pairs;                      // P = r (r - 1) / 2
  bool treatmentForm;
  OwnedCube<int> index;    // [t][i] = {row, column} of t in replicate i
  OwnedCube<int> RR, CR, RC, CC;
  OwnedRows<double> M;     // empty in the treatment form
  OwnedRows<double> C;     // empty otherwise
  // M's rows, or null in the treatment form (the builders then skip M).
  double** Matrix() { return treatmentForm ? nullptr : M.rows(); }
};

// index[design[i][a][d]][i] := (a, d) for every replicate, row and column.
void BuildPositionIndex(int r, int k, int s, int*** design, int*** index);

// Clears the four tables of every pair, then counts every treatment once per
// pair of replicates; false, with the tables incomplete, once the poll has
// stopped.
bool BuildCrossTables(int v, int k, int s, int r, int P, int*** index, int*** RR,
                      int*** CR, int*** RC, int*** CC, WorkPoll* poll = nullptr);

// The three criteria from scratch.
void ComputeStratumCriteria(int v, int k, int s, int r, int P, int*** RR, int*** CR,
                            int*** RC, int*** CC, double out[3]);

// The criteria after treatments t1 and t2 exchange their plots in replicate
// i, from the criteria `in` of the current design, in O(r); nothing changes.
// Per other replicate each table moves one treatment out of and into at
// most two lines, so its sum of squares changes by
// 2 (n(u2,w1) + n(u1,w2) - n(u1,w1) - n(u2,w2)) + 4 when both lines differ
// (u: replicate i's line of t1, t2; w: the other replicate's), else by 0.
void StratumCriteriaChange(int v, int r, int k, int s, int i, int t1, int t2,
                           int*** index, int*** RR, int*** CR, int*** RC, int*** CC,
                           const double in[3], double out[3]);

// Makes that exchange in the cross tables, in M (the changed cells' entries
// rewritten, so M stays what `BuildStratumMatrix` builds; none when M is
// null) and in the index.
void UpdateStratumTables(int k, int s, int r, int i, int t1, int t2, int*** index,
                         int*** RR, int*** CR, int*** RC, int*** CC, double** M);

// Fills the upper triangle of M from the cross tables; nothing when M is null.
void BuildStratumMatrix(int k, int s, int r, double** M, int*** RR, int*** CR, int*** RC,
                        int*** CC);

// Both forms take the trace of an inverse by `InverseTrace`.
//
// Average efficiency factor of one stratum, (v - 1) / (r tr C+) with C its
// treatment information matrix, from the block [from, to) of M: a and b both
// nonzero select the row-column formula (the whole matrix), otherwise the
// formula of the rows or the columns alone. A singular block gives 0.0, and
// so does a sweep that the poll stopped (poll->Stopped() then tells).
void ExactStratumEfficiency(int v, int k, int s, int r, double** M, double* result,
                            double a, double b, int from, int to, WorkPoll* poll = nullptr);

// The same efficiency factor from the v x v treatment information matrix of
// the design (design[i][a][d] as above), with Lambda_R and Lambda_C the
// treatment concurrences in rows and in columns (diagonals r):
//   rows        C = r I - Lambda_R / s
//   columns     C = r I - Lambda_C / k
//   row-column  C = r I - Lambda_R / s - Lambda_C / k + (r / v) J
// C 1 = 0, so with W := C + (r / v) J, tr C+ = tr W^-1 - 1 / r and
// E = (v - 1) / (r tr W^-1 - 1). W (v x v, upper triangle) is work space.
// A singular W, or a sweep that the poll stopped, gives 0.0.
void TreatmentStratumEfficiency(int v, int k, int s, int r, int*** design, double** W,
                                double* result, double a, double b, WorkPoll* poll = nullptr);

// One stratum (a, b as above) in the form the tables hold.
double StratumEfficiency(StratumTables& t, int v, int k, int s, int r, int*** design, double a,
                         double b, WorkPoll* poll = nullptr);

// The three strata in the order of the efficiency factors: [0] row-column,
// [1] columns, [2] rows.
void ExactStratumEfficiencies(StratumTables& t, int v, int k, int s, int r, int*** design,
                              double out[3]);

}  // namespace orv
