#pragma once
// Numeric core of the cyclic block-design search.
//
// A cyclic design with v treatments in blocks of k plots, each treatment
// replicated r times, is the development modulo v of a few initial blocks.
// A full initial block holds k residues modulo v and develops into v blocks.
// A partial initial block of divisor d holds k/d base residues modulo p = v/d;
// its block is completed by adding 0, p, 2p, ..., v - p to each base residue,
// and it develops into only p distinct blocks.
//
// The search keeps, per initial block, the lag counts: for each lag l in
// 1..v-1 the number of blocks developed from that initial block in which a
// pair of treatments at cyclic distance l concurs. The concurrence matrix of
// the design is circulant, so its eigenvalues and the average efficiency
// factor follow from the lag totals through a cosine table.
#include <cstdint>
#include <vector>

namespace orv {

using IntRows = std::vector<std::vector<int>>;

// Sizes of the initial blocks of one design: element count m_i (base
// residues drawn) and period p_i (distinct developed blocks) per block.
struct CyclicBlockSizes {
  std::vector<int> elementCounts;
  std::vector<int> periods;
  int Count() const { return static_cast<int>(periods.size()); }
};

// Number of initial blocks, full sets first and then partial sets chosen
// greedily by ascending divisor d of both v and k. Returns false when the
// replication cannot be covered (no cyclic design) or the sizes are unusable.
bool CheckCyclicExistence(int v, int k, int r, int* n);

// The dual of a design with more plots per block than replicates: one
// treatment per block, one block per treatment (v' = v r / k, k and r
// swapped). Applied only when k > r and there is more than one block.
void TransposeToDual(int blocks, int* v, int* k, int* r, int* dual);

// Fills the sizes from index n - 1 downwards (full sets first). Returns false
// when the indices used differ from n.
bool SetInitialBlockSizes(int v, int k, int r, int n, CyclicBlockSizes* sizes);

// Residues a block can draw from: ceil(m/p) copies of 0..p-1.
int PoolCapacity(int m, int p);
// Residues left in the pool once the block holds its m elements.
int PoolFree(int m, int p);

// Number of possible interchanges: sum over blocks of m_i x free pool size.
int64_t CyclicMoveCount(const CyclicBlockSizes& sizes);

// Draws every initial block from its pool: pool[j] = j mod p_i, then m_i
// times x := Rand() % (pool size), block gets pool[x], the pool closes the gap.
void RandomInitialBlocks(const CyclicBlockSizes& sizes, IntRows* blocks, IntRows* pools);

// One interchange of a block element with a residue of the same block's pool.
struct CyclicMove {
  int i = 0;   // initial block
  int a = 0;   // position in the block
  int b = -1;  // position in the pool
  int x = 0;   // element moved out of the block
  int y = 0;   // residue moved into the block
};

// Start of the systematic walk (the coldest-level reset of this search).
void ResetCyclicWalk(CyclicMove* move);

// Proposes and performs the next move: systematic walks (i, a, b) in order,
// random draws i, a, b in that order with three Rand() calls. Blocks without
// a free residue are passed over. Returns false when no block has a move.
bool InterchangeTreatments(bool systematic, const CyclicBlockSizes& sizes, IntRows* blocks,
                           IntRows* pools, CyclicMove* move);
void UndoInterchange(const CyclicMove& move, IntRows* blocks, IntRows* pools);

// Lag counts (size v) of one initial block with period p and m base elements.
// Pairs of equal residues have no lag (they add to the diagonal only).
void CountLagConcurrences(int v, int p, int m, const std::vector<int>& block,
                          std::vector<int>* lagCounts);

double LagTotal(const IntRows& lagCounts, int lag);
// Every lag's total, index 1..v-1 (index 0 stays 0).
std::vector<int64_t> LagTotals(int v, const IntRows& lagCounts);

// Sum over lags 1..v-1 of (c_l - target)^2, c_l the truncated lag total.
double ConcurrenceDeviation(int v, int target, const IntRows& lagCounts);

// Cosine table indexed by j*l (j, l in 1..v/2), divided by k r, and the
// multiplicities (2, or 1 for v/2 when v is even). The angle is reduced
// modulo v before scaling, so its rounding error does not grow with v.
struct CosineTable {
  std::vector<double> cosines;
  std::vector<int> multiplicity;
};
CosineTable BuildCosineTable(int v, int k, int r);

// Harmonic mean of the v - 1 canonical efficiency factors of the circulant
// design; 0 when a factor is not above 1e-7 (disconnected design).
double CyclicEfficiencyFactor(int v, int k, int r, const IntRows& lagCounts,
                              const CosineTable& table);
// The same from the lag totals over the initial blocks (index 1..v-1).
double CyclicEfficiencyFactor(int v, int k, int r, const std::vector<int64_t>& lagTotals,
                              const CosineTable& table);

// Efficiency factor of a design from that of its dual (v, b the dual's
// treatment and block counts). The same formula converts the upper bound.
double DualToDesignEfficiency(int v, int b, double dualValue);

// Completes partial blocks to k elements: base elements, then + p_i, + 2 p_i,
// ... up to + (v/p_i - 1) p_i.
void ExtendPartialBlocks(int v, int k, const CyclicBlockSizes& sizes, IntRows* blocks);

void CopyInitialBlocks(int n, int k, const IntRows& src, IntRows* dst);

// Develops completed initial blocks into a design table [position][block].
// Not dual: k rows, sum of p_i blocks, each block the previous one plus 1
// modulo v. Dual: the developed blocks are the treatments of the design and
// each dual treatment t becomes block t, so the table has r rows and v blocks.
IntRows DevelopInitialBlocks(int v, int k, int r, const CyclicBlockSizes& sizes,
                             const IntRows& blocks, bool dual);

// Row 1 of the concurrence table: entry c := number of unordered treatment
// pairs concurring c times. Values at or beyond the table size are not kept.
void CyclicConcurrenceFrequencies(int v, const IntRows& lagCounts, int tableSize, int* row);

}  // namespace orv
