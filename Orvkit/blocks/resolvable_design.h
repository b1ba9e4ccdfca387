#pragma once
// Resolvable block designs: r replicates, each a complete set of the v
// treatments in b blocks. With v a multiple of k every block has k plots;
// otherwise the search lays out b' = v / k + 1 blocks of k or k - 1 real
// plots and pads the short blocks with filler codes v, v + 1, ... at their
// last position (fillers never move and belong to no treatment).
//
// Designs are [replicate][position][block] code tables. An interchange swaps
// the treatments of two plots of one replicate in different blocks; its
// effect on the inverse information matrix is a rank-two update
// (frame/numeric/rank_two_update_services.h) whose change vectors are built here:
// on the treatment side for unequal blocks (n = v) and on the block side for
// equal blocks (n = b r, the smaller matrix when r < k).
#include <cstdint>

#include "frame/numeric/rank_two_update_services.h"
#include "frame/numeric/work_poll.h"
#include "frame/records/plot_exchange.h"
#include "frame/records/row_tables.h"

namespace orv {

struct ResolvableSizes {
  int v = 0;        // treatments
  int k = 0;        // positions per block
  int b = 0;        // blocks per replicate as searched (b' for unequal blocks)
  int r = 0;        // replicates
  int P = 0;        // codes per replicate: v, or b' k with the fillers
  bool unequal = false;

  // Size of the inverse information matrix: v on the treatment side, b r on
  // the block side.
  int InverseSize() const { return unequal ? v : b * r; }
};

// Equal blocks: b = v / k. Unequal blocks: b' = v / k + 1, P = b' k.
ResolvableSizes ResolvableSizesOf(int v, int k, int r);

// The trial count N = r (k b)(k b - 1) / 2, the plot pairs within the
// replicates, in 64 bits.
int64_t InterchangeCount(const ResolvableSizes& s);

// Start layout of unequal blocks. Every block gets v / b' + 1 real plots
// except nshort = (v / b' + 1) b' - v of them, the blocks (i + j) mod b' of
// replicate i, which get one fewer. One random order of the treatments
// (RandomPermutation) fills every replicate block by block; in replicate i
// the short blocks, visited from block i on, get the fillers v, v + 1, ...
// in their last position. blockSizes (r x b') receives the real plots per
// block; returns the largest block size of replicate 0.
int UnequalBlockSizes(int v, int b, int r, int** blockSizes, int*** design);

// table[t][i] := i b + j, the block (over all replicates) that holds
// treatment t in replicate i; fillers are skipped.
void BuildTreatmentBlockTable(int v, int k, int b, int r, int*** design, int** table);

// Treatment side, M := C + J (v x v): C = r I - Σ_blocks n n' / s over the
// real plots of each block (n its 0/1 vector, s its real plots).
void BuildTreatmentInformationMatrix(int v, int b, int r, int** blockSizes, int*** design,
                                     double** M);

// Block side, M := Cb + J (n x n, n = b r): Cb = k I - N'N / r with N the
// v x n incidence of the treatments in the blocks.
void BuildBlockInformationMatrix(int v, int k, int b, int r, int*** design, double** M);

// Block side inverse A := (Cb + J)^-1 (n x n, n = b r) through the v x v
// treatment side, for n well above v: with D = k I + J = the n x n part
// without N, X = N' and Y = D^-1 X = (N' - r 1 1' / (k + n)) / k,
//   A = D^-1 + Y T^-1 Y',  T = r I - N N' / k + r^2 J / (k (k + n)),
// T being the treatment information matrix plus a multiple of J (regular
// exactly when the design is connected). Costs O(v^3 + n^2 k) instead of
// O(n^3), and n v doubles of work. Returns 0, 1 when T is singular,
// kInverseInterrupted when the poll stopped it (A then partly formed).
int BlockSideInverseThroughTreatments(int v, int k, int b, int r, int*** design, double** A,
                                      WorkPoll* poll = nullptr);

// Whether the treatments are connected through the blocks (every treatment
// reaches every other by a chain of shared blocks), which is when the
// information matrix has rank v - 1. Codes at or above v are fillers.
bool DesignConnected(int v, int k, int b, int r, int*** design);

// One interchange: two plots (line, place) = (position, block) of replicate
// rep, (line1, place1) and (line2, place2).
// The counters where every systematic walk starts: replicate 0, blocks 0
// and 0, positions 0 and 2; the first pair walked to is plot 0 of block 0
// with plot 0 of block 1 of replicate 0.
inline PlotExchange WalkStart() { return PlotExchange{0, 0, 0, 2, 0}; }

// Equal blocks: the next pair of the walk. For each replicate and block
// pair place1 < place2 the position pairs line1 <= line2 are visited, line2
// fastest; after the last replicate the walk starts again.
void StepEqualBlockWalk(int k, int b, int r, PlotExchange* m);
// Equal blocks, random, in this order of draws: rep, line1, place1, line2,
// then place2 until place2 != place1.
void DrawEqualBlockMove(int k, int b, int r, PlotExchange* m);

// Unequal blocks: the next pair of the walk over the real plots, every
// position pair of each block pair place1 < place2 (line2 fastest), then the
// next replicate.
void StepUnequalBlockWalk(int b, int r, int** blockSizes, PlotExchange* m);
// Unequal blocks, random: rep, place1, line1 among the real plots of
// place1, then place2 and line2 together until place2 != place1 (within one
// replicate the treatments then differ and t1 is not in block place2).
void DrawUnequalBlockMove(int b, int r, int** blockSizes, PlotExchange* m);

// Block side change of the interchange of t1 (in block B1 = table[t1][rep])
// and t2 (in B2). With h = 2 sqrt(r - 1) and
//   u = Σ_{i != rep} e(table[t2][i]) - e(table[t1][i]),
//   w1 = (e(B1) - e(B2)) / 2 + u / h,  w2 = u / h - (e(B1) - e(B2)) / 2,
// N'N changes by h (w1 w1' - w2 w2'), so Cb by d1 = -h / r on w1 and
// d2 = h / r on w2. False when r < 2 (h = 0).
bool BlockSideChange(int r, int rep, int t1, int t2, int** table, ChangeVector* w1,
                     ChangeVector* w2, double* d1, double* d2);

// z1 = A w1 and z2 = A w2 of that change, formed entry by entry from the
// rows of A (A symmetric): with D_i = (A[B1][i] - A[B2][i]) / 2 and
// S_i = Σ_{i' != rep} (A[table[t2][i']][i] - A[table[t1][i']][i]),
//   z1_i = D_i + S_i / h,  z2_i = S_i / h - D_i.
void BlockSideChangeVectors(int n, double** A, int r, int rep, int t1, int t2, int** table,
                            RankTwoUpdate* u);

// The same change written on V = [v1 v2], v1 = e(B1) - e(B2) and v2 = u:
// N'N changes by v1 v2' + v2 v1', so Cb by V K V' with K = [[0, -1/r],
// [-1/r, 0]] (K^-1 = [[0, -r], [-r, 0]]): no square root. The capacitance
// determinant on V is h^2 = 4 (r - 1) times the one on w1, w2, so the
// refusal bound there is kSingularCapacitance x 4 (r - 1). False when r < 2.
bool BlockSideCoupledChange(int r, int rep, int t1, int t2, int** table, ChangeVector* v1,
                            ChangeVector* v2);

// The forms FA[a][b] = v_a' A v_b and FB[a][b] = v_a' B v_b of that change
// for two symmetric matrices at once, in a few lookups of each.
void BlockSideCoupledForms(double** A, double** B, int r, int rep, int t1, int t2, int** table,
                           double FA[2][2], double FB[2][2]);

// Treatment side change of the interchange of t1 (block 1, s1 real plots
// B1) and t2 (block 2, s2 real plots B2) of one replicate. With
//   h = sqrt(2 (s1 - 1) / s1^2 + (1/s1 - 1/s2)^2 + 2 (s2 - 1) / s2^2),
//   g = 1/2 + (1/s1 - 1/s2) / (2 h),
//   w1 = g e(t1) - (1 - g) e(t2) + Σ_{B1 \ t1} e(u) / (s1 h) - Σ_{B2 \ t2} e(u) / (s2 h),
//   w2 = g e(t2) - (1 - g) e(t1) + the same two sums,
// w1 and w2 are orthonormal and Σ n n' / s changes by h (w2 w2' - w1 w1'),
// so C changes by d1 = h on w1 and d2 = -h on w2. False when h <= 1e-7
// (both blocks have one real plot: the interchange changes nothing).
bool TreatmentSideChange(int*** design, int** blockSizes, const PlotExchange& m, ChangeVector* w1,
                         ChangeVector* w2, double* d1, double* d2);

}  // namespace orv
