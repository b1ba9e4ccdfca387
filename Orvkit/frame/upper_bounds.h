#pragma once
// Upper bounds of the average efficiency factor (harmonic mean of the
// canonical efficiency factors) of block and row-column designs.
//
// Sizes: v treatments, k plots per block (rows of a row-column replicate),
// c blocks per replicate (columns), r replicates. Integer quotients truncate
// where the formulas say so; everything else is double, in the order
// written. Every bound returned is finite; the smaller of two valid bounds is
// always taken.

namespace orv {

// Bound of a proper block design of n treatments in blocks of k, r replicates.
double ProperBlockBound(int n, int k, int r);
// Non-resolvable block design: the proper bound and that of its dual.
double NonResolvableBlockBound(int v, int k, int r);
// Resolvable block design with v / k blocks per replicate.
double ResolvableBlockBound(int v, int k, int r);
// Resolvable block design whose blocks also form latinized groups (t = 1).
double LatinizedBlockBound(int v, int k, int r, int t);
// The two-replicate refinement of the latinized bound (s blocks per replicate).
double LatinizedTwoReplicateBound(int v, int k, int s, int t);
// Row-column bound from the concurrence linear programme and the trace.
double RowColumnLPBound(int v, int k, int c, int r);
double RowColumnUpperBound(int v, int k, int c, int r, int g, int gflag,
                           int resolvable, int latinA, int latinB);

// The dispatcher. block = 1 for block designs, 0 for row-column designs;
// latinA/latinB are the column and row contiguity flags of the caller, g and
// gflag two counts of its contiguous layout; byParts combines the two
// non-resolvable block bounds of a row-column design instead of the full
// row-column bound.
double EfficiencyUpperBound(int v, int k, int c, int r, int resolvable,
                            int latinA, int latinB, int block, int g, int gflag,
                            int byParts);
inline void EfficiencyUpperBound(int v, int k, int c, int r, int resolvable,
                                 int latinA, int latinB, int block, int g,
                                 int gflag, int byParts, double* out) {
  *out = EfficiencyUpperBound(v, k, c, r, resolvable, latinA, latinB, block, g,
                              gflag, byParts);
}

// Resolvable block designs whose blocks have two sizes (v / k + 1 blocks per
// replicate of s and s - 1 plots).
double UnequalBlockUpperBound(int v, int k, int r);
inline void UnequalBlockUpperBound(int v, int k, int r, double* out) {
  *out = UnequalBlockUpperBound(v, k, r);
}

// Bounds of the two-factor interactions of a factorial design. bounds[0..F-1]
// hold the main-effect bounds; the pairs (i, j), i < j, in lexicographic
// order fill bounds[F], bounds[F + 1], ... up to, never beyond, capacity
// entries. *out := 1.0 (init is not used).
void InteractionUpperBounds(int block, int v, int k, int c, int r, int nFactors,
                            const int levels[], double init, double* bounds,
                            int capacity, double* out);

}  // namespace orv
