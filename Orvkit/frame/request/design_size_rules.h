#pragma once
// Arithmetic feasibility rules of the parameter check: admissible units per
// block and block sizes of replicated treatments in partially replicated
// designs, the replication rule of cyclic block designs, and the
// connectivity rule of block designs.
#include <vector>

namespace orv {

// -1, 0 or 1 as a is below, equal to or above b.
int CompareDoubles(double a, double b);

// Units per block s = U / (2 d) admissible for v treatments on L locations of
// U units with r' = U L / v, one per divisor d of v (3 <= d <= v / 2), listed
// in the order of d. Every value is whole or a half, hence exact.
std::vector<double> FeasibleUnitsPerBlock(int v, int L, int U, int rPrime);

// Range of admissible block sizes of the replicated treatments for units per
// block s. Returns false when no size is admissible.
bool ReplicatedBlockSizeRange(int v, int L, int U, int rPrime, double s, int* lo, int* hi);

// 1 when a cyclic block design of v treatments in blocks of k can give each
// treatment r replicates, else 0.
int CyclicReplicationFeasible(int v, int k, int r);

// True when no block design of v treatments in b blocks of k plots can be
// connected: each block links at most k - 1 further treatments to the
// others, so connecting all v takes b (k - 1) >= v - 1. A single replicate
// (r = 1, b >= 2 blocks) always falls here: its blocks share no treatment.
bool BlockDesignNeverConnected(int v, int k, int b);

// True when no row-column design of v treatments in rows x cols cells can
// be connected: its information matrix after eliminating rows and columns
// has rank at most (rows - 1)(cols - 1), which must reach v - 1. A single
// replicate (rows cols = v) always falls here. With arrays > 1 (the
// replicates of a resolvable design, each its own rows and columns) the
// rank is at most arrays (rows - 1)(cols - 1).
bool RowColumnDesignNeverConnected(int v, int rows, int cols, int arrays = 1);

}  // namespace orv
