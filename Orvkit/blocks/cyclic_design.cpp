/*
 * Sizes, draws, alters and scores the initial blocks of a cyclic design, then develops them into a
 * table. CheckCyclicExistence gives the block count that SetInitialBlockSizes needs, and
 * RandomInitialBlocks fills each block and its pool of unused residues. InterchangeTreatments
 * swaps an element with the pool and records the swap for UndoInterchange. CountLagConcurrences
 * reduces a block to lag counts, whose totals give the efficiency through the cosine table.
 * Partial blocks must pass through ExtendPartialBlocks before DevelopInitialBlocks reads k
 * elements of each.
 */
#include "blocks/cyclic_design.h"

#include <cmath>
#include <cstdlib>

#include "platform/runtime_random.h"

namespace orv {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// The cosine table is indexed by j l up to v^2 / 4, which must stay an int;
// requests (at most 4000 treatments) stay far below this.
constexpr int kMaxTreatments = 1 << 15;

// The greedy cover of the replication r: full sets first, then partial sets
// by ascending divisor d of both v and k, each initial block of divisor d
// covering k/d of what is left. Calls block(d) per initial block and returns
// the replication left uncovered.
template <typename Block>
int CoverReplication(int v, int k, int r, Block&& block) {
  // With v = 8, k = 4, r = 5, divisor 1 covers 4, divisor 2 would cover 2 and is too much, and
  // divisor 4 covers the last 1: two blocks, nothing left.
  int rem = r;
  for (int d = 1; d <= k && rem > 0; ++d) {
    if (v % d != 0 || k % d != 0) continue;
    while (rem >= k / d) {
      rem -= k / d;
      block(d);
    }
  }
  return rem;
}

}  // namespace

bool CheckCyclicExistence(int v, int k, int r, int* n) {
  *n = 0;
  if (v < 2 || v > kMaxTreatments || k < 1 || r < 1) return false;
  int count = 0;
  const int rem = CoverReplication(v, k, r, [&](int) { ++count; });
  *n = count;
  return rem == 0;
}

void TransposeToDual(int blocks, int* v, int* k, int* r, int* dual) {
  *dual = 0;
  // The new v uses the old k and r, so it is set before they are swapped: v = 10, k = 4, r = 2
  // becomes v = 5, k = 2, r = 4.
  if (*k > *r && blocks > 1) {
    *dual = 1;
    *v = static_cast<int>(static_cast<int64_t>(*v) * *r / *k);
    int t = *k;
    *k = *r;
    *r = t;
  }
}

bool SetInitialBlockSizes(int v, int k, int r, int n, CyclicBlockSizes* sizes) {
  sizes->elementCounts.assign(n > 0 ? n : 0, 0);
  sizes->periods.assign(n > 0 ? n : 0, 0);
  int index = n;
  CoverReplication(v, k, r, [&](int d) {
    // If n is too small, the surplus blocks are not stored and index ends below 0, so the result
    // is false.
    if (--index < 0) return;
    sizes->elementCounts[index] = k / d;
    sizes->periods[index] = v / d;
  });
  return index == 0;
}

// Rounds m up to a multiple of p: m = 5, p = 3 gives 6 and one free residue, while m = p leaves
// none and so no move.
int PoolCapacity(int m, int p) { return (m + p - 1) / p * p; }

int PoolFree(int m, int p) { return PoolCapacity(m, p) - m; }

int64_t CyclicMoveCount(const CyclicBlockSizes& sizes) {
  int64_t total = 0;
  for (int i = 0; i < sizes.Count(); ++i) {
    int m = sizes.elementCounts[i];
    total += static_cast<int64_t>(m) * PoolFree(m, sizes.periods[i]);
  }
  return total;
}

void RandomInitialBlocks(const CyclicBlockSizes& sizes, IntRows* blocks, IntRows* pools) {
  int n = sizes.Count();
  blocks->assign(n, {});
  pools->assign(n, {});
  for (int i = 0; i < n; ++i) {
    int m = sizes.elementCounts[i];
    int p = sizes.periods[i];
    std::vector<int>& pool = (*pools)[i];
    pool.resize(PoolCapacity(m, p));
    for (size_t j = 0; j < pool.size(); ++j) pool[j] = static_cast<int>(j) % p;
    std::vector<int>& block = (*blocks)[i];
    block.reserve(m);
    int left = static_cast<int>(pool.size());
    for (int e = 0; e < m; ++e) {
      // Draws without replacement; closing the gap keeps the remaining residues in order, and
      // those left at the end form the pool for later moves.
      int x = Rand() % left;
      block.push_back(pool[x]);
      for (int j = x; j < left - 1; ++j) pool[j] = pool[j + 1];
      --left;
    }
    pool.resize(left);
  }
}

void ResetCyclicWalk(CyclicMove* move) {
  move->i = 0;
  move->a = 0;
  // One before the first pool slot, because the systematic step advances b before it swaps.
  move->b = -1;
}

// The systematic walk turns like an odometer, b fastest, then a, then i, wrapping after the last
// block; 3 elements and 5 free residues give 15 moves before the next block. At least one initial
// block is required.
bool InterchangeTreatments(bool systematic, const CyclicBlockSizes& sizes, IntRows* blocks,
                           IntRows* pools, CyclicMove* move) {
  int n = sizes.Count();
  auto freeOf = [&](int i) { return static_cast<int>((*pools)[i].size()); };
  auto firstWithMove = [&](int from) {
    for (int s = 0; s < n; ++s) {
      int i = (from + s) % n;
      if (freeOf(i) > 0) return i;
    }
    return -1;
  };
  if (systematic) {
    int i = move->i;
    if (freeOf(i) == 0) {
      i = firstWithMove(i);
      if (i < 0) return false;
      move->i = i;
      move->a = 0;
      move->b = -1;
    }
    if (move->b >= freeOf(i) - 1) {
      if (move->a >= sizes.elementCounts[i] - 1) {
        // The scan ends at block i itself, which has free residues, so it cannot return -1 here.
        i = firstWithMove((i + 1) % n);
        move->i = i;
        move->a = 0;
      } else {
        ++move->a;
      }
      move->b = 0;
    } else {
      ++move->b;
    }
  } else {
    int i = Rand() % n;
    if (freeOf(i) == 0) {
      i = firstWithMove(i);
      if (i < 0) return false;
    }
    move->i = i;
    move->a = Rand() % sizes.elementCounts[i];
    move->b = Rand() % freeOf(i);
  }
  int& inBlock = (*blocks)[move->i][move->a];
  int& inPool = (*pools)[move->i][move->b];
  move->x = inBlock;
  move->y = inPool;
  inBlock = move->y;
  inPool = move->x;
  return true;
}

// Restores by slot, so it must run before another move touches the same slots.
void UndoInterchange(const CyclicMove& move, IntRows* blocks, IntRows* pools) {
  (*blocks)[move.i][move.a] = move.x;
  (*pools)[move.i][move.b] = move.y;
}

void CountLagConcurrences(int v, int p, int m, const std::vector<int>& block,
                          std::vector<int>* lagCounts) {
  std::vector<int>& count = *lagCounts;
  count.assign(v, 0);
  int equalPairs = m;  // ordered pairs of equal residues, a = b included
  for (int a = 1; a < m; ++a) {
    for (int b = 0; b < a; ++b) {
      // Residues lie in 0..p-1, so d < p, and the pair serves the lags d and p - d. For p = 7 the
      // block {0, 1, 3} counts each lag 1..6 once.
      int d = std::abs(block[a] - block[b]);
      if (d == 0) {
        equalPairs += 2;
        continue;
      }
      ++count[d];
      ++count[p - d];
    }
  }
  // Completed partial blocks repeat with step p: multiples of p join equal residues, and other
  // lags copy the count of their remainder. Full blocks have q = 1 and skip this.
  int q = v / p;
  for (int t = 1; t < q; ++t) {
    count[t * p] = equalPairs;
    for (int s = 1; s < p; ++s) count[t * p + s] = count[s];
  }
}

double LagTotal(const IntRows& lagCounts, int lag) {
  double total = 0.0;
  for (const std::vector<int>& counts : lagCounts) total += counts[lag];
  return total;
}

std::vector<int64_t> LagTotals(int v, const IntRows& lagCounts) {
  std::vector<int64_t> totals(v > 0 ? v : 0, 0);
  for (int l = 1; l < v; ++l) totals[l] = static_cast<int64_t>(LagTotal(lagCounts, l));
  return totals;
}

double ConcurrenceDeviation(int v, int target, const IntRows& lagCounts) {
  double deviation = 0.0;
  for (int l = 1; l < v; ++l) {
    int c = static_cast<int>(LagTotal(lagCounts, l));
    double diff = c - target;
    deviation += diff * diff;
  }
  return deviation;
}

CosineTable BuildCosineTable(int v, int k, int r) {
  CosineTable table;
  int h = v / 2;
  // Products j l reach h^2, hence the extra slot. For v = 7, h = 3 gives ten slots; those that are
  // no product, such as 5, stay 0 and are not read.
  table.cosines.assign(static_cast<size_t>(h) * h + 1, 0.0);
  table.multiplicity.assign(h + 1, 0);
  double kr = static_cast<double>(k) * r;
  for (int j = 1; j <= h; ++j) {
    table.multiplicity[j] = 2;
    for (int l = 1; l <= h; ++l) {
      int jl = j * l;
      table.cosines[jl] = std::cos((jl % v) * kTwoPi / v) / kr;
    }
  }
  // For even v, v/2 is its own mirror v - v/2, so it counts once.
  if (v % 2 == 0) table.multiplicity[h] = 1;
  return table;
}

double CyclicEfficiencyFactor(int v, int k, int r, const IntRows& lagCounts,
                              const CosineTable& table) {
  return CyclicEfficiencyFactor(v, k, r, LagTotals(v, lagCounts), table);
}

double CyclicEfficiencyFactor(int v, int k, int r, const std::vector<int64_t>& lagTotals,
                              const CosineTable& table) {
  double kr = static_cast<double>(k) * r;
  int h = v / 2;
  // The lags up to v/2 that occur, with their totals times the multiplicity:
  // a lag that never occurs subtracts exactly 0 from every e_j, so it is left
  // out (designs of many treatments in small blocks use few lags).
  struct Used {
    int lag;
    double weight;
  };
  std::vector<Used> used;
  used.reserve(h);
  double s = 0.0;
  for (int l = 1; l < v; ++l) {
    double total = static_cast<double>(lagTotals[l]);
    if (total == 0.0) continue;
    // Half the lags stand for all by their multiplicity, which relies on equal totals at l and v -
    // l; s still adds both halves.
    if (l <= h) used.push_back({l, total * table.multiplicity[l]});
    s += total / kr;
  }
  // e_j := S minus the lags' terms in ascending lag order, lag by lag so the
  // table is read along j l with a fixed stride.
  std::vector<double> e(h + 1, s);
  for (const Used& u : used) {
    const double* cosine = table.cosines.data();
    for (int j = 1; j <= h; ++j) e[j] -= u.weight * cosine[j * u.lag];
  }
  double reciprocalSum = 0.0;
  for (int j = 1; j <= h; ++j) {
    if (e[j] <= 1e-7) return 0.0;
    reciprocalSum += table.multiplicity[j] / e[j];
  }
  // For v = 7, k = r = 3 and each lag total 1, s = 6/9, each e_j = 6/9 + 1/9 = 7/9, and so is the
  // mean.
  return (v - 1) / reciprocalSum;
}

double DualToDesignEfficiency(int v, int b, double dualValue) {
  // The quotient is the sum of the dual's reciprocal factors; the design's b - v further factors
  // equal 1. With v = 4, b = 6 and 2/3 this is 5 / (4.5 + 2), about 0.769.
  return (b - 1) / ((v - 1) / dualValue + b - v);
}

void ExtendPartialBlocks(int v, int k, const CyclicBlockSizes& sizes, IntRows* blocks) {
  for (int i = 0; i < sizes.Count(); ++i) {
    int m = sizes.elementCounts[i];
    if (m >= k) continue;
    int p = sizes.periods[i];
    std::vector<int>& block = (*blocks)[i];
    // Drops the padding of CopyInitialBlocks or an earlier completion, so only base elements are
    // repeated: v = 8, p = 2, base {0} becomes {0, 2, 4, 6}.
    block.resize(m);
    for (int t = 1; t < v / p; ++t)
      for (int e = 0; e < m; ++e) block.push_back(block[e] + t * p);
  }
}

void CopyInitialBlocks(int n, int k, const IntRows& src, IntRows* dst) {
  // Called at every record of the search: the rows keep their storage.
  dst->resize(n);
  for (int i = 0; i < n; ++i) {
    std::vector<int>& row = (*dst)[i];
    row.assign(k, 0);
    for (size_t e = 0; e < src[i].size() && e < static_cast<size_t>(k); ++e) row[e] = src[i][e];
  }
}

IntRows DevelopInitialBlocks(int v, int k, int r, const CyclicBlockSizes& sizes,
                             const IntRows& blocks, bool dual) {
  int developed = 0;
  for (int p : sizes.periods) developed += p;
  if (!dual) {
    IntRows design(k, std::vector<int>(developed, 0));
    int column = 0;
    for (int i = 0; i < sizes.Count(); ++i)
      for (int s = 0; s < sizes.periods[i]; ++s, ++column)
        for (int j = 0; j < k; ++j) design[j][column] = (blocks[i][j] + s) % v;
    return design;
  }
  IntRows design(r, std::vector<int>(v, 0));
  std::vector<int> filled(v, 0);
  int number = 0;
  for (int i = 0; i < sizes.Count(); ++i)
    for (int s = 0; s < sizes.periods[i]; ++s, ++number)
      for (int j = 0; j < k; ++j) {
        int t = (blocks[i][j] + s) % v;
        // filled[t] is the next free row of block t; the test against r keeps the write inside the
        // table.
        if (filled[t] < r) design[filled[t]++][t] = number;
      }
  return design;
}

void CyclicConcurrenceFrequencies(int v, const IntRows& lagCounts, int tableSize, int* row) {
  std::vector<int> lags(tableSize > 0 ? tableSize : 0, 0);
  for (int l = 1; l < v; ++l) {
    int c = static_cast<int>(LagTotal(lagCounts, l));
    if (c >= 0 && c < tableSize) ++lags[c];
  }
  // Lags l and v - l describe the same pairs, hence the half: six lags at v = 7 give 21 pairs. An
  // odd lags[c] needs the lag v/2, thus an even v, so the division is exact.
  for (int c = 0; c < tableSize; ++c) row[c] = lags[c] * v / 2;
}

}  // namespace orv
