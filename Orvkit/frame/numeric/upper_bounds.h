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

// What the dispatcher bounds, by name. Sizes as above; the defaults ask for
// a non-resolvable block design without contiguity, so a caller sets only
// what differs:
//
//   BoundRequest q;  q.v = v;  q.k = k;  q.c = b;  q.r = r;
//   double bound = EfficiencyUpperBound(q);
struct BoundRequest {
  int v = 0;  // treatments
  int k = 0;  // plots per block (rows of a row-column replicate)
  int c = 0;  // blocks per replicate (columns of a row-column replicate)
  int r = 0;  // replicates
  bool resolvable = false;
  // Contiguity flags of the caller: latinA by columns, latinB by rows.
  bool latinA = false;
  bool latinB = false;
  // A block design; false: a row-column design.
  bool block = true;
  // Two counts of the caller's contiguous layout (groups g, and gflag, 1 to
  // allow the latinized refinement): the refinement needs latinA without
  // latinB, c a multiple of g and gflag = 1.
  int g = 1;
  int gflag = 0;
  // Row-column only: combine the two non-resolvable block bounds (rows,
  // columns) instead of the full row-column bound.
  bool byParts = false;
};

// The dispatcher: the bound of the design the request describes.
double EfficiencyUpperBound(const BoundRequest& request);

// The same with the request's fields in order (int flags, nonzero = set).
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
