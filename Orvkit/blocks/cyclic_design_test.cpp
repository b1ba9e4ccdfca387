/*
 * Checks the cyclic design functions against results reached another way: hand-worked blocks,
 * counts made by brute force, and efficiency factors of the fully developed design. RandomCyclic
 * is the common path for random cases: it derives the set sizes, seeds the generator, draws
 * initial blocks with their pools and counts the lags. The efficiency tests then compare figures
 * taken from the lags alone with those of the developed plan. Since the generator is shared state,
 * a test that depends on exact draws seeds it immediately before the call.
 */
#include "blocks/cyclic_design.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "frame/numeric/block_design_test_support.h"
#include "frame/search/interchange_search.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

struct Sizes {
  int v, k, r;
};

// A design built from random initial blocks of the given sizes.
struct RandomCyclic {
  // The constructor fills these in order, each from the one before: sizes decide how blocks and
  // pools are drawn, and lags are counted from the blocks. A test that changes blocks must call
  // Recount before it reads lags again.
  CyclicBlockSizes sizes;
  IntRows blocks, pools, lags;
  int n = 0;

  RandomCyclic(Sizes s, uint32_t seed) {
    EXPECT_TRUE(CheckCyclicExistence(s.v, s.k, s.r, &n));
    EXPECT_TRUE(SetInitialBlockSizes(s.v, s.k, s.r, n, &sizes));
    Srand(seed);
    RandomInitialBlocks(sizes, &blocks, &pools);
    Recount(s.v);
  }
  // Gives each initial block its own row of lags, counted with that block's period and its short
  // element list. Partial blocks are therefore counted without being extended first.
  void Recount(int v) {
    lags.assign(n, {});
    for (int i = 0; i < n; ++i)
      CountLagConcurrences(v, sizes.periods[i], sizes.elementCounts[i], blocks[i], &lags[i]);
  }
  // Extends a copy, so blocks keeps the short partial sets that the lag counts and the
  // interchanges work on. The order matters: development needs blocks of all k plots.
  IntRows Developed(Sizes s) const {
    IntRows full;
    CopyInitialBlocks(n, s.k, blocks, &full);
    ExtendPartialBlocks(s.v, s.k, sizes, &full);
    return DevelopInitialBlocks(s.v, s.k, s.r, sizes, full, false);
  }
};

// A full set gives each treatment k replications and a partial set of divisor d gives k/d. So (6,
// 3, 2) needs 1 + 1 from two partial sets, while (4, 2, 3) takes 2 from a full set and 1 from a
// partial one.
TEST(CyclicExistence, CountsFullAndPartialSets) {
  struct Case {
    Sizes s;
    bool exists;
    int n;
  };
  const Case cases[] = {
      {{7, 3, 3}, true, 1},   // one full set
      {{6, 3, 2}, true, 2},   // two partial sets of divisor 3
      {{4, 2, 3}, true, 2},   // one full set and one partial set
      {{7, 3, 2}, false, 0},  // 7 shares no divisor with 3
      {{3, 3, 3}, true, 1},   // complete blocks
      {{3, 4, 4}, true, 1},   // block larger than v
      {{1, 3, 3}, false, 0},  // fewer than two treatments
      {{7, 0, 3}, false, 0},
  };
  for (const Case& c : cases) {
    // The count is compared only for designs that exist; the 0 in the refused cases is a
    // placeholder and is not checked.
    int n = -1;
    EXPECT_EQ(CheckCyclicExistence(c.s.v, c.s.k, c.s.r, &n), c.exists) << c.s.v << c.s.k << c.s.r;
    if (c.exists) {
      EXPECT_EQ(n, c.n);
    }
  }
}

TEST(CyclicExistence, InitialBlockSizesFillFromTheEnd) {
  CyclicBlockSizes sizes;
  ASSERT_TRUE(SetInitialBlockSizes(4, 2, 3, 2, &sizes));
  // The full set stands last. Index 0 holds one element developed over 2 blocks and index 1 two
  // elements over 4, together the 4 x 3 / 2 = 6 blocks of the design.
  EXPECT_EQ(sizes.elementCounts, (std::vector<int>{1, 2}));
  EXPECT_EQ(sizes.periods, (std::vector<int>{2, 4}));
  ASSERT_TRUE(SetInitialBlockSizes(6, 3, 2, 2, &sizes));
  EXPECT_EQ(sizes.elementCounts, (std::vector<int>{1, 1}));
  EXPECT_EQ(sizes.periods, (std::vector<int>{2, 2}));
  // A wrong count is reported, never written past the arrays.
  EXPECT_FALSE(SetInitialBlockSizes(4, 2, 3, 1, &sizes));
  EXPECT_FALSE(SetInitialBlockSizes(4, 2, 3, 3, &sizes));
}

// The swap puts the number of blocks in v and exchanges k with r, so 21 treatments in 7 blocks of
// 6 become 7 treatments in blocks of 2. The variable dual is carried from call to call: a case
// that is not transposed must write 0 over the 1 left by the case before it.
TEST(CyclicExistence, DualOnlyWhenBlocksExceedReplication) {
  int v = 21, k = 6, r = 2, dual = -1;
  TransposeToDual(7, &v, &k, &r, &dual);
  EXPECT_EQ(std::make_tuple(v, k, r, dual), std::make_tuple(7, 2, 6, 1));
  v = 7, k = 3, r = 3;
  TransposeToDual(7, &v, &k, &r, &dual);
  EXPECT_EQ(std::make_tuple(v, k, r, dual), std::make_tuple(7, 3, 3, 0));
  v = 4, k = 4, r = 2;
  TransposeToDual(2, &v, &k, &r, &dual);
  EXPECT_EQ(std::make_tuple(v, k, r, dual), std::make_tuple(2, 2, 4, 1));
  v = 4, k = 8, r = 2;  // a single block stays as it is
  TransposeToDual(1, &v, &k, &r, &dual);
  EXPECT_EQ(dual, 0);
}

TEST(CyclicBlocks, RandomBlocksDrawDistinctResiduesAndKeepTheRestInThePool) {
  // The replications add up as 6 + 3 + 2 = 11, so one design covers three different element counts
  // and periods.
  RandomCyclic d({12, 6, 11}, 7);  // full set, partial sets of divisors 2 and 3
  ASSERT_EQ(d.n, 3);
  for (int i = 0; i < d.n; ++i) {
    int m = d.sizes.elementCounts[i], p = d.sizes.periods[i];
    ASSERT_EQ(static_cast<int>(d.blocks[i].size()), m);
    // Block and pool together must hold exactly the starting stock, the residues j % p. Multisets
    // are compared because a stock larger than the period repeats residues, which a plain set
    // would hide.
    std::multiset<int> all(d.blocks[i].begin(), d.blocks[i].end());
    all.insert(d.pools[i].begin(), d.pools[i].end());
    std::multiset<int> expected;
    for (int j = 0; j < PoolCapacity(m, p); ++j) expected.insert(j % p);
    EXPECT_EQ(all, expected);
    // Distinct elements can be asked for only because no block here needs more elements than its
    // period has residues: 6 of 12, 3 of 6 and 2 of 4.
    EXPECT_EQ(std::set<int>(d.blocks[i].begin(), d.blocks[i].end()).size(), size_t(m));
  }
  RandomCyclic again({12, 6, 11}, 7);
  EXPECT_EQ(again.blocks, d.blocks);
}

// The order of the draws decides the design: the initial blocks in index
// order, each element x := Rand() % (pool left); a random move draws i, a
// and b in that order, three numbers and no more.
TEST(CyclicBlocks, RandomDrawsComeInTheirOrder) {
  CyclicBlockSizes sizes;
  int n = 0;
  ASSERT_TRUE(CheckCyclicExistence(12, 6, 11, &n));
  ASSERT_TRUE(SetInitialBlockSizes(12, 6, 11, n, &sizes));
  Srand(31);
  std::vector<int> draws;
  // Twenty numbers are enough: the blocks use 6 + 3 + 2 = 11 of them, and the twelfth, draws[11],
  // shows afterwards that nothing more was drawn.
  for (int t = 0; t < 20; ++t) draws.push_back(Rand());
  IntRows expected(n);
  size_t next = 0;
  for (int i = 0; i < n; ++i) {
    std::vector<int> pool;
    for (int j = 0; j < PoolCapacity(sizes.elementCounts[i], sizes.periods[i]); ++j)
      pool.push_back(j % sizes.periods[i]);
    for (int e = 0; e < sizes.elementCounts[i]; ++e) {
      const int x = draws[next++] % static_cast<int>(pool.size());
      expected[i].push_back(pool[x]);
      // Erasing keeps the remaining residues in their order. Filling the gap with the last entry
      // instead would make later draws pick other elements from the same numbers.
      pool.erase(pool.begin() + x);
    }
  }
  IntRows blocks, pools;
  Srand(31);
  RandomInitialBlocks(sizes, &blocks, &pools);
  EXPECT_EQ(blocks, expected);
  EXPECT_EQ(Rand(), draws[next]);  // one draw per element

  CyclicMove move;
  // The blocks are not reset between seeds. That does no harm, since an interchange swaps one
  // element for another and the expected indices depend only on the sizes, which stay the same.
  for (uint32_t seed : {2u, 3u, 4u}) {
    Srand(seed);
    // The fourth number is read ahead so that, after reseeding, the next Rand() proves the move
    // used exactly three.
    const int r1 = Rand(), r2 = Rand(), r3 = Rand(), r4 = Rand();
    Srand(seed);
    ASSERT_TRUE(InterchangeTreatments(false, sizes, &blocks, &pools, &move));
    EXPECT_EQ(move.i, r1 % n);
    EXPECT_EQ(move.a, r2 % sizes.elementCounts[move.i]);
    EXPECT_EQ(move.b, r3 % static_cast<int>(pools[move.i].size()));
    EXPECT_EQ(Rand(), r4);
  }
}

// The worked sizes: (7, 3, 3) has N = 3 x 4 = 12 moves and L = 13 trials per
// chain; its dual-searched (21, 6, 2), i.e. (7, 2, 6), three full sets, 30
// and 35.
TEST(CyclicBlocks, MoveAndTrialCountsOfTheWorkedSizes) {
  struct Case {
    Sizes s;
    int n;
    int64_t N;
    int L;
  };
  for (Case c : {Case{{7, 3, 3}, 1, 12, 13}, Case{{7, 2, 6}, 3, 30, 35}}) {
    int n = 0;
    ASSERT_TRUE(CheckCyclicExistence(c.s.v, c.s.k, c.s.r, &n));
    EXPECT_EQ(n, c.n);
    CyclicBlockSizes sizes;
    ASSERT_TRUE(SetInitialBlockSizes(c.s.v, c.s.k, c.s.r, n, &sizes));
    EXPECT_EQ(CyclicMoveCount(sizes), c.N);
    // With 12 equally likely moves, 13 trials hit a given one with probability 1 - (11/12)^13 =
    // 0.68, and with 30 moves 35 trials give 0.695. One more trial would pass 0.7 in both cases.
    EXPECT_EQ(AnnealingTrialCount(0.7, CyclicMoveCount(sizes)), c.L);
  }
}

// The elements {0, 2} with period 3 are repeated at shifts 0, 3 and 6 to fill k = 6 plots within v
// = 9. The full block {0, 3} already has its k plots and must come back unchanged.
TEST(CyclicBlocks, ExtendPartialBlocksAddsMultiplesOfThePeriod) {
  CyclicBlockSizes sizes{{1, 2}, {2, 4}};
  IntRows blocks{{1}, {0, 3}};
  ExtendPartialBlocks(4, 2, sizes, &blocks);
  EXPECT_EQ(blocks[0], (std::vector<int>{1, 3}));
  EXPECT_EQ(blocks[1], (std::vector<int>{0, 3}));
  CyclicBlockSizes thirds{{2}, {3}};
  IntRows three{{0, 2}};
  ExtendPartialBlocks(9, 6, thirds, &three);
  EXPECT_EQ(three[0], (std::vector<int>{0, 2, 3, 5, 6, 8}));
}

TEST(CyclicBlocks, SystematicWalkVisitsEveryMoveOnceAndUndoRestores) {
  RandomCyclic d({12, 6, 5}, 3);
  int64_t moves = CyclicMoveCount(d.sizes);
  int64_t expected = 0;
  for (int i = 0; i < d.n; ++i)
    expected += d.sizes.elementCounts[i] * int64_t(d.pools[i].size());
  EXPECT_EQ(moves, expected);
  IntRows blocks = d.blocks, pools = d.pools;
  // The move also carries the position of the walk, so the same object must be passed to every
  // call and be reset before the first one.
  CyclicMove move;
  ResetCyclicWalk(&move);
  std::set<std::tuple<int, int, int>> seen;
  for (int64_t t = 0; t < moves; ++t) {
    ASSERT_TRUE(InterchangeTreatments(true, d.sizes, &blocks, &pools, &move));
    // The interchange is a swap in place: y enters the block where x stood, and x takes the place
    // of y in the pool. The undo relies on both positions.
    EXPECT_EQ(blocks[move.i][move.a], move.y);
    EXPECT_EQ(pools[move.i][move.b], move.x);
    seen.insert({move.i, move.a, move.b});
    // Undoing after each step makes every move start from the same design, yet it must leave the
    // walk's position alone, or the loop would meet the same move again.
    UndoInterchange(move, &blocks, &pools);
    EXPECT_EQ(blocks, d.blocks);
    EXPECT_EQ(pools, d.pools);
  }
  EXPECT_EQ(static_cast<int64_t>(seen.size()), moves);
  // The walk then starts again at the first move.
  ASSERT_TRUE(InterchangeTreatments(true, d.sizes, &blocks, &pools, &move));
  EXPECT_EQ(std::make_tuple(move.i, move.a, move.b), std::make_tuple(0, 0, 0));
}

// With k = v each block already holds every residue. Both modes must report this by returning
// false, as a random draw would have no pool size to take a remainder by.
TEST(CyclicBlocks, NoMoveWhenEveryPoolIsEmpty) {
  RandomCyclic d({3, 3, 3}, 1);
  EXPECT_EQ(CyclicMoveCount(d.sizes), 0);
  CyclicMove move;
  ResetCyclicWalk(&move);
  EXPECT_FALSE(InterchangeTreatments(true, d.sizes, &d.blocks, &d.pools, &move));
  EXPECT_FALSE(InterchangeTreatments(false, d.sizes, &d.blocks, &d.pools, &move));
}

// Lag totals are the concurrences of treatment 0 with treatment l in the
// developed design, and the efficiency factor equals the dense one, for full
// sets, partial sets, even and odd v, and blocks larger than v.
TEST(CyclicEfficiency, LagCountsAndEfficiencyMatchTheDevelopedDesign) {
  const Sizes cases[] = {{7, 3, 3},  {13, 4, 4}, {12, 6, 5}, {4, 2, 3},  {10, 4, 6},
                         {16, 4, 5}, {9, 3, 7},  {3, 4, 4},  {4, 6, 9},  {30, 5, 6},
                         {49, 7, 8}, {2, 2, 4},  {8, 8, 3},  {15, 6, 10},
                         {61, 3, 3}, {64, 4, 4}};  // few of many lags occur
  for (const Sizes& s : cases) {
    for (uint32_t seed : {1u, 99u, 12345u}) {
      RandomCyclic d(s, seed);
      IntRows design = d.Developed(s);
      designtest::Table conc = designtest::Concurrences(s.v, design);
      // Row 0 is enough because the developed design is cyclic: the concurrence of two treatments
      // depends only on their difference.
      for (int l = 1; l < s.v; ++l)
        ASSERT_EQ(LagTotal(d.lags, l), conc[0][l]) << s.v << "," << s.k << "," << s.r << " l=" << l;
      for (int reps : designtest::Replications(s.v, design)) ASSERT_EQ(reps, s.r);
      CosineTable table = BuildCosineTable(s.v, s.k, s.r);
      double e = CyclicEfficiencyFactor(s.v, s.k, s.r, d.lags, table);
      EXPECT_NEAR(e, designtest::DenseEfficiencyFactor(s.v, design), 1e-9)
          << s.v << "," << s.k << "," << s.r << " seed " << seed;
    }
  }
}

// In each block all nonzero differences occur equally often, lambda times, so the efficiency
// factor is v lambda / (r k). For {0, 1, 3} modulo 7 each difference occurs once, which gives 7 x
// 1 / 9.
TEST(CyclicEfficiency, KnownDifferenceSets) {
  struct Case {
    Sizes s;
    std::vector<int> block;
    double e;
  };
  const Case cases[] = {
      {{7, 3, 3}, {0, 1, 3}, 7.0 / 9.0},       // Fano plane
      {{13, 4, 4}, {0, 1, 3, 9}, 0.8125},      // projective plane of order 3
      {{7, 4, 4}, {0, 1, 2, 4}, 0.875},        // complement of the Fano plane
      {{3, 3, 3}, {0, 1, 2}, 1.0},             // complete blocks
  };
  for (const Case& c : cases) {
    std::vector<int> lags;
    // A full set has period v, so v is passed twice.
    CountLagConcurrences(c.s.v, c.s.v, c.s.k, c.block, &lags);
    IntRows all{lags};
    CosineTable table = BuildCosineTable(c.s.v, c.s.k, c.s.r);
    EXPECT_NEAR(CyclicEfficiencyFactor(c.s.v, c.s.k, c.s.r, all, table), c.e, 1e-10);
    int lambda = (c.s.k - 1) * c.s.r / (c.s.v - 1);
    EXPECT_EQ(ConcurrenceDeviation(c.s.v, lambda, all), 0.0);
  }
}

// Lags l and v - l share a cosine, hence multiplicity 2. For v = 8 lag 4 is its own partner and
// counts once. The 17 entries run to index 16 = 4 x 4, where the cosine is 1 and only the scale
// 1/4 remains.
TEST(CyclicEfficiency, EvenVHasOneCosineForTheMiddleLag) {
  CosineTable even = BuildCosineTable(8, 2, 2);
  EXPECT_EQ(even.multiplicity, (std::vector<int>{0, 2, 2, 2, 1}));
  EXPECT_EQ(even.cosines.size(), 17u);
  CosineTable odd = BuildCosineTable(7, 3, 3);
  EXPECT_EQ(odd.multiplicity, (std::vector<int>{0, 2, 2, 2}));
  EXPECT_NEAR(even.cosines[16], 1.0 / 4, 1e-12);  // angle 2 pi * 16 / 8
}

TEST(CyclicEfficiency, DisconnectedDesignScoresZero) {
  // {0,2,4} and {1,3,5} in v = 6: odd and even treatments never meet.
  CyclicBlockSizes sizes{{1, 1}, {2, 2}};
  IntRows blocks{{0}, {1}};
  IntRows lags(2);
  // The lags are counted from the one-element blocks, before the extension below turns them into
  // {0, 2, 4} and {1, 3, 5}.
  for (int i = 0; i < 2; ++i) CountLagConcurrences(6, 2, 1, blocks[i], &lags[i]);
  CosineTable table = BuildCosineTable(6, 3, 2);
  EXPECT_EQ(CyclicEfficiencyFactor(6, 3, 2, lags, table), 0.0);
  ExtendPartialBlocks(6, 3, sizes, &blocks);
  EXPECT_EQ(designtest::DenseEfficiencyFactor(6, DevelopInitialBlocks(6, 3, 2, sizes, blocks, false)),
            0.0);
}

// The design's efficiency factor follows from its dual's.
TEST(CyclicEfficiency, DualConversionMatchesTheTransposedDesign) {
  const Sizes duals[] = {{7, 2, 6}, {8, 3, 6}, {10, 4, 4}, {9, 3, 5}, {6, 2, 7}};
  for (const Sizes& s : duals) {
    for (uint32_t seed : {5u, 77u}) {
      RandomCyclic d(s, seed);
      IntRows full;
      CopyInitialBlocks(d.n, s.k, d.blocks, &full);
      ExtendPartialBlocks(s.v, s.k, d.sizes, &full);
      IntRows dualDesign = DevelopInitialBlocks(s.v, s.k, s.r, d.sizes, full, false);
      // Both layouts come from the same extended blocks. With the last argument true, the s.v
      // treatments of the searched design become the blocks, and its b = v r / k blocks become the
      // treatments.
      IntRows design = DevelopInitialBlocks(s.v, s.k, s.r, d.sizes, full, true);
      int b = s.v * s.r / s.k;
      ASSERT_EQ(design.size(), size_t(s.r));
      ASSERT_EQ(design[0].size(), size_t(s.v));
      EXPECT_EQ(design, designtest::TransposeDesign(s.v, dualDesign));
      double eDual = designtest::DenseEfficiencyFactor(s.v, dualDesign);
      // A disconnected dual has efficiency 0, and the conversion works with its reciprocal, so
      // such a draw is passed over.
      if (eDual <= 0.0) continue;
      EXPECT_NEAR(DualToDesignEfficiency(s.v, b, eDual), designtest::DenseEfficiencyFactor(b, design),
                  1e-9);
    }
  }
}

// The three blocks have the differences 1, 2 and 3 with their negatives, which are all six nonzero
// residues modulo 7. Every two of the 7 treatments therefore meet once, and in the transposed
// design every two blocks share one treatment.
TEST(CyclicDevelop, DualOfThreeDifferenceBlocksIsTheBlockDesignOf21Treatments) {
  CyclicBlockSizes sizes{{2, 2, 2}, {7, 7, 7}};
  IntRows blocks{{0, 1}, {0, 2}, {0, 3}};
  IntRows design = DevelopInitialBlocks(7, 2, 6, sizes, blocks, true);
  ASSERT_EQ(design.size(), 6u);
  for (int reps : designtest::Replications(21, design)) EXPECT_EQ(reps, 2);
  designtest::Table blockConc = designtest::Concurrences(7, designtest::TransposeDesign(21, design));
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y) {
      if (x != y) {
        EXPECT_EQ(blockConc[x][y], 1);
      }
    }
  // The dual is balanced with efficiency 7/12, and converting gives 20 / (14 + 6 x 12/7) = 14/17.
  EXPECT_NEAR(designtest::DenseEfficiencyFactor(21, design), 14.0 / 17.0, 1e-9);
}

TEST(CyclicConcurrence, TableCountsPairsByConcurrence) {
  for (const Sizes& s : {Sizes{7, 3, 3}, Sizes{12, 6, 5}, Sizes{10, 4, 6}}) {
    RandomCyclic d(s, 11);
    int row[200] = {};
    // Two treatments with r plots each can concur at most r x r times, so r x r + 1 classes hold
    // every pair and the sum below must reach v(v - 1)/2.
    CyclicConcurrenceFrequencies(s.v, d.lags, s.r * s.r + 1, row);
    int pairs = 0;
    for (int c = 0; c < s.r * s.r + 1; ++c) pairs += row[c];
    EXPECT_EQ(pairs, s.v * (s.v - 1) / 2);
    designtest::Table conc = designtest::Concurrences(s.v, d.Developed(s));
    int expectedRow[200] = {};
    for (int x = 0; x < s.v; ++x)
      for (int y = x + 1; y < s.v; ++y) ++expectedRow[conc[x][y]];
    for (int c = 0; c < s.r * s.r + 1; ++c) EXPECT_EQ(row[c], expectedRow[c]);
  }
  std::vector<int> fano;
  CountLagConcurrences(7, 7, 3, {0, 1, 3}, &fano);
  int row[10] = {};
  CyclicConcurrenceFrequencies(7, {fano}, 10, row);
  EXPECT_EQ(row[1], 21);
  // Values beyond the table are not written.
  int small[2] = {-1, -1};
  // All 21 pairs concur once, but a table of size 1 has only class 0. The -1 in small[1] shows
  // that the count is dropped.
  CyclicConcurrenceFrequencies(7, {fano}, 1, small);
  EXPECT_EQ(small[1], -1);
}

}  // namespace
}  // namespace orv
