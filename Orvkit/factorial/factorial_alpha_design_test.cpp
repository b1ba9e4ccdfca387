/*
 * Checks the parts of the factorial alpha search on sizes small enough to work out by hand, from
 * the splitting of factor levels to the connectedness of whole arrays. The central test scores
 * random arrays twice, by the Fourier evaluation of their difference counts and by the projector
 * method on the developed design, and wants equal efficiencies. The evaluation sees an array only
 * through its counts, so these are rebuilt after each draw. Tests that draw random arrays set the
 * seed first.
 */
#include "factorial/factorial_alpha_design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "factorial/factorial_alpha_test_support.h"
#include "factorial/factorial_search.h"
#include "frame/search/interchange_search.h"
#include "frame/search/search_values.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

FactorialAlphaModel Model(const std::vector<int>& levels, int k, int s, int r,
                          bool latinized = false, int ncc = 1) {
  FactorialAlphaModel model;
  BuildFactorialAlphaModel(levels, k, s, r, latinized, ncc, &model);
  return model;
}

TEST(FactorialAlphaDesign, SplitDigitsAndOffsets) {
  // (2, 3) in blocks of 3, 2 per replicate: factor 1 varies only between
  // blocks, factor 2 only within them.
  std::vector<int> w, m;
  // The block count is used up factor by factor: gcd(2, 2) = 2 leaves 1, then gcd(3, 1) = 1. w
  // keeps the rest of each level count, 2 / 2 = 1 and 3 / 1 = 3.
  SplitFactorLevels(2, {2, 3}, &w, &m);
  EXPECT_EQ(m, (std::vector<int>{2, 1}));
  EXPECT_EQ(w, (std::vector<int>{1, 3}));
  // (6, 2), s 4: gcd(6, 4) = 2, then gcd(2, 2) = 2.
  SplitFactorLevels(4, {6, 2}, &w, &m);
  EXPECT_EQ(m, (std::vector<int>{2, 2}));
  EXPECT_EQ(w, (std::vector<int>{3, 1}));

  FactorialAlphaModel model = Model({6, 2}, 3, 4, 2);
  // Block 3 = digits (1, 1), block 2 = (1, 0); position 2 has offset 2 * 2.
  EXPECT_EQ(model.digits[3][0], 1);
  EXPECT_EQ(model.digits[3][1], 1);
  EXPECT_EQ(model.digits[2][1], 0);
  EXPECT_EQ(model.offsets[2][0], 4);
  EXPECT_EQ(model.offsets[2][1], 0);
  // 3 - 1 = (1, 1) - (0, 1) = (1, 0) = block 2; 1 - 3 = (1, 0) too.
  EXPECT_EQ(model.Difference(3, 1), 2);
  EXPECT_EQ(model.Difference(1, 3), 2);
}

TEST(FactorialAlphaDesign, SubsetsAndDegreesOfFreedom) {
  OwnedRows<int> membership;
  std::vector<int> order;
  // Row q holds the factors whose bits are set in q + 1: row 4 is 5, binary 101, so factors 0 and
  // 2. The efficiency lookups further down rely on this numbering.
  EnumerateFactorSubsets(3, &membership, &order);
  const std::vector<std::vector<int>> expected = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1},
                                                  {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  ASSERT_EQ(membership.rowCount(), 7);
  for (int q = 0; q < 7; ++q)
    for (int f = 0; f < 3; ++f) EXPECT_EQ(membership[q][f], expected[q][f]) << q;
  EXPECT_EQ(order, (std::vector<int>{1, 1, 2, 1, 2, 2, 3}));

  std::vector<int> df, dfWithin;
  // Each entry is a product of (count - 1) over the subset's factors. Row 5, factors 1 and 2,
  // gives 2 * 3 = 6 from the levels and 2 * 1 = 2 from the second list, where a 1 makes dfWithin
  // 0.
  EffectDegreesOfFreedom({2, 3, 4}, {1, 3, 2}, membership, &df, &dfWithin);
  EXPECT_EQ(df, (std::vector<int>{1, 2, 2, 3, 3, 6, 6}));
  EXPECT_EQ(dfWithin, (std::vector<int>{0, 2, 0, 1, 0, 2, 0}));
}

TEST(FactorialAlphaDesign, LatinizedFactorOrder) {
  struct Case {
    std::vector<int> levels;
    int ncc;
    std::vector<int> order;
  };
  // The order puts a factor whose level count is a multiple of ncc last, by one swap at most;
  // entries are requested factor indices.
  const Case cases[] = {
      {{4, 3}, 2, {1, 0}},           // 3 swapped with 4
      {{2, 2, 3}, 2, {2, 1, 0}},     // the first swap brings a 2 last
      {{3, 5, 4}, 2, {0, 1, 2}},     // the last already fits
      {{2, 2, 2, 3}, 4, {0, 1, 2, 3}},  // none fits: the requested order, no overrun
      {{2, 3}, 1, {0, 1}},           // not latinized
  };
  for (const Case& c : cases) EXPECT_EQ(LatinizedFactorOrder(c.levels, c.ncc), c.order);
}

// The sizes of the search and its schedule.
TEST(FactorialAlphaDesign, SizesAndSchedule) {
  FactorialAlphaModel plain = Model({2, 2, 6}, 4, 6, 3);
  EXPECT_EQ(int64_t{plain.rPrime} * plain.k * plain.s, 72);
  FactorialSearchOptions options;
  options.kind = SearchKind::kFactorialAlpha;
  options.moves = 72;
  options.ratioTrialCount = true;
  options.p = ValuesOf(options.kind).p;
  const AnnealingOptions annealing = FactorialAnnealingOptions(options, DescentResult());
  EXPECT_EQ(annealing.trials, 164);
  EXPECT_EQ(annealing.p, 1e-9);
  EXPECT_EQ(annealing.levelEndCap, 500);
  // Seven levels have six cooling steps, so the last temperature is 10 / c^6. There a loss of 1e-4
  // is accepted with probability exp(-1e-4 / T) = 1e-9, which gives T = 1e-4 / 20.72 = 4.8255e-06.
  const double c = AnnealingCoolingFactor(7, 10.0, 1e-4, 1e-9);
  EXPECT_NEAR(c, 11.2912763, 5e-8);
  EXPECT_NEAR(10.0 / std::pow(c, 6), 1e-4 / -std::log(1e-9), 1e-15);
  EXPECT_NEAR(10.0 / std::pow(c, 6), 4.8255e-06, 5e-10);

  // Latinized, r 5, s 4: three dummy replicates.
  EXPECT_EQ(Model({2, 2, 3}, 3, 4, 5, true, 2).rPrime, 8);
  // 13 is 3 * 3 + 2 * 2, the squared counts of the most even split of 5 replicates over 2 groups.
  EXPECT_EQ(LatinizedGroupTarget(5, 2), 13);
}

TEST(FactorialAlphaDesign, LatinizedStartRowsHaveTheirTargetCounts) {
  FactorialAlphaModel model = Model({2, 2, 3}, 3, 4, 5, true, 2);  // g = 2
  OwnedRows<int> A(model.k, model.rPrime), counts(model.k, model.s);
  Srand(7);
  RandomGeneratingArray(model, A.rows(), counts.rows());
  for (int p = 0; p < model.k; ++p) {
    // With ncc 2, values 0 and 1 form group 0, values 2 and 3 group 1. Only the 5 real columns
    // count here, and either group may be the larger one.
    int group[2] = {0, 0};
    for (int j = 0; j < model.r; ++j) ++group[A[p][j] / model.ncc];
    EXPECT_EQ(std::max(group[0], group[1]), 3) << p;
    EXPECT_EQ(std::min(group[0], group[1]), 2) << p;
    EXPECT_EQ(counts[p][0], group[0]);
    EXPECT_EQ(counts[p][1], group[1]);
    // Every value rPrime / s = 2 times over all columns.
    std::vector<int> seen(model.s, 0);
    for (int j = 0; j < model.rPrime; ++j) ++seen[A[p][j]];
    for (int x = 0; x < model.s; ++x) EXPECT_EQ(seen[x], 2);
  }
}

// The projectors of each subset add up, over the characters, to the
// effect's degrees of freedom outside character 0.
TEST(FactorialAlphaDesign, ProjectorTracesAddUpToDegreesOfFreedom) {
  for (const FactorialAlphaModel& model :
       {Model({2, 3}, 3, 2, 2), Model({4, 2, 3}, 4, 6, 2), Model({2, 2, 2, 3}, 3, 8, 2),
        Model({6, 2}, 3, 4, 2)}) {
    for (int S = 0; S < model.nSub; ++S) {
      double trace = 0.0;
      // Character 0 is left out because dfWithin stands for its share. For (2, 3) in blocks of 3,
      // factor 1 has df 1 and dfWithin 0, so its trace must be 1; factor 2 has 2 and 2, so its
      // trace must be 0.
      for (int x = 1; x < model.s; ++x)
        for (int i = 0; i < model.k; ++i) trace += model.Projector(x, S)[i][i];
      EXPECT_EQ(trace + model.dfWithin[S], model.df[S]) << S;
    }
  }
}

// One design size. The product of the levels must equal k * s, and a latinized case needs s to be
// a multiple of ncc.
struct EvaluationCase {
  std::vector<int> levels;
  int k, s, r;
  bool latinized;
  int ncc;
};

std::vector<EvaluationCase> EvaluationCases() {
  return {
      {{2, 3}, 3, 2, 2, false, 1},     {{2, 3}, 3, 2, 3, false, 1},
      {{4, 2}, 2, 4, 3, false, 1},     {{2, 2, 2}, 2, 4, 3, false, 1},
      {{3, 4}, 3, 4, 2, false, 1},     {{2, 2, 3}, 3, 4, 3, false, 1},
      {{4, 3}, 3, 4, 2, true, 2},      {{6, 2}, 3, 4, 3, false, 1},
      {{2, 2, 2, 3}, 3, 8, 2, true, 4}, {{2, 3, 2, 2}, 4, 6, 3, false, 1},
      {{3, 3}, 3, 3, 4, false, 1},
  };
}

DesignParameters Request(const std::vector<int>& levels) {
  return FactorialRequest(levels, 1.0, 0.25);
}

// The Fourier evaluation against trace(P_e C+) of the developed design, on
// random arrays.
TEST(FactorialAlphaDesign, FourierEvaluationEqualsProjectorMethod) {
  Srand(11);
  int compared = 0;
  for (const EvaluationCase& c : EvaluationCases()) {
    SCOPED_TRACE(::testing::PrintToString(c.levels) + " k" + std::to_string(c.k));
    FactorialAlphaModel model = Model(c.levels, c.k, c.s, c.r, c.latinized, c.ncc);
    OwnedRows<int> A(c.k, model.rPrime), D(c.k, c.k * c.s), counts(c.k, c.s);
    OwnedCube<int> design(c.r, c.k, c.s);
    // Shared by the four trials of a case, so results left over from an earlier array would show
    // up as a mismatch.
    FactorialAlphaEvaluation work(model);
    for (int trial = 0; trial < 4; ++trial) {
      RandomGeneratingArray(model, A.rows(), counts.rows());
      BuildDifferenceCounts(model, A.rows(), D.rows());
      const bool connected = EvaluateInterchange(model, D.rows(), &work);
      DevelopFactorialAlphaLayout(model, A.rows(), c.levels, design.planes());
      std::vector<double> eff;
      const bool denseConnected =
          ProjectorEfficiencies(Request(c.levels), c.k, c.s, c.r, design.planes(), &eff);
      // Both methods must also agree on which arrays are disconnected; those have no efficiencies
      // worth comparing and are skipped.
      ASSERT_EQ(connected, denseConnected);
      if (!connected) continue;
      ++compared;
      // Effects in the requested order: main effects, then pairs.
      const int nF = model.nF;
      // Inverse of model.order, needed because the model may have reordered the factors. For (4,
      // 3) with ncc 2 the order is (1, 0), so requested factor 0 sits at position 1 and its subset
      // is (1 << 1) - 1 = 1.
      std::vector<int> position(nF);
      for (int i = 0; i < nF; ++i) position[model.order[i]] = i;
      int e = 0;
      for (int f = 0; f < nF; ++f, ++e)
        EXPECT_NEAR(work.E[(1 << position[f]) - 1], eff[e], 1e-12) << e;
      for (int f = 0; f < nF; ++f)
        for (int g = f + 1; g < nF; ++g, ++e)
          EXPECT_NEAR(work.E[((1 << position[f]) | (1 << position[g])) - 1], eff[e], 1e-12) << e;
    }
  }
  // Keeps the test from passing on skipped arrays alone: 11 cases of 4 trials give at most 44
  // comparisons.
  EXPECT_GT(compared, 30);
}

TEST(FactorialAlphaDesign, EveryReplicateHoldsEveryTreatmentOnce) {
  Srand(3);
  for (const EvaluationCase& c : EvaluationCases()) {
    FactorialAlphaModel model = Model(c.levels, c.k, c.s, c.r, c.latinized, c.ncc);
    OwnedRows<int> A(c.k, model.rPrime), counts(c.k, c.s);
    OwnedCube<int> design(c.r, c.k, c.s);
    RandomGeneratingArray(model, A.rows(), counts.rows());
    DevelopFactorialAlphaLayout(model, A.rows(), c.levels, design.planes());
    for (int j = 0; j < c.r; ++j) {
      // A replicate has k * s cells and as many treatments, numbered from 0, so a count of 1 for
      // each means none is missing or repeated.
      std::vector<int> seen(c.k * c.s, 0);
      for (int p = 0; p < c.k; ++p)
        for (int b = 0; b < c.s; ++b) ++seen[design[j][p][b]];
      for (int t = 0; t < c.k * c.s; ++t) EXPECT_EQ(seen[t], 1) << j << " " << t;
    }
  }
}

TEST(FactorialAlphaDesign, ApplyInterchangeAndItsReverseRestoreTheCounts) {
  Srand(5);
  FactorialAlphaModel model = Model({2, 2, 3}, 3, 4, 3);
  OwnedRows<int> A(3, 3), D(3, 12), fresh(3, 12), counts(3, 4);
  RandomGeneratingArray(model, A.rows(), counts.rows());
  BuildDifferenceCounts(model, A.rows(), D.rows());
  for (int move = 0; move < 200; ++move) {
    const int p = Rand() % 3, j = Rand() % 3, old = A[p][j];
    // The array is changed first and the old value passed along. One draw in four repeats the old
    // value, and the counts must then stay as they are. D is never rebuilt, so an error would
    // carry into later moves.
    A[p][j] = Rand() % 4;
    ApplyInterchange(model, A.rows(), D.rows(), p, j, old);
    BuildDifferenceCounts(model, A.rows(), fresh.rows());
    for (int q = 0; q < 3; ++q)
      for (int x = 0; x < 12; ++x) ASSERT_EQ(D[q][x], fresh[q][x]) << move;
    if (move % 2) {  // undo every other move
      const int now = A[p][j];
      // The reverse is an ordinary move with the roles swapped: the value being removed is now the
      // old one.
      A[p][j] = old;
      ApplyInterchange(model, A.rows(), D.rows(), p, j, now);
      BuildDifferenceCounts(model, A.rows(), fresh.rows());
      for (int q = 0; q < 3; ++q)
        for (int x = 0; x < 12; ++x) ASSERT_EQ(D[q][x], fresh[q][x]) << move;
    }
  }
}

// Levels (2,2,2) in blocks of 2, 4 per replicate, 2 replicates: the block
// group Z2 x Z2 needs 2 generators and no array of the 256 is connected;
// (4, 2) has the cyclic Z4 and half of them are.
TEST(FactorialAlphaDesign, ConnectedArraysOfTwoReplicatesOfBlocksOfTwo) {
  struct Case {
    std::vector<int> levels;
    int generators, connected;
  };
  // Two rows and two replicates leave (2 - 1) * (2 - 1) = 1 free difference. One element cannot
  // generate Z2 x Z2, while in Z4 the differences 1 and 3 do, 2 of 4, hence 128 of 256.
  for (const Case& c : {Case{{2, 2, 2}, 2, 0}, Case{{4, 2}, 1, 128}}) {
    FactorialAlphaModel model = Model(c.levels, 2, 4, 2);
    EXPECT_EQ(BlockGroupGenerators(model.m), c.generators);
    OwnedRows<int> A(2, 2), D(2, 8);
    FactorialAlphaEvaluation work(model);
    int connected = 0;
    // Each code packs the four entries as base 4 digits, lowest first: 27 gives 3, 2 in row 0 and
    // 1, 0 in row 1.
    for (int code = 0; code < 256; ++code) {
      A[0][0] = code & 3;
      A[0][1] = (code >> 2) & 3;
      A[1][0] = (code >> 4) & 3;
      A[1][1] = (code >> 6) & 3;
      BuildDifferenceCounts(model, A.rows(), D.rows());
      connected += EvaluateInterchange(model, D.rows(), &work) ? 1 : 0;
    }
    EXPECT_EQ(connected, c.connected);
  }
  EXPECT_EQ(BlockGroupGenerators({2, 3}), 1);     // Z6 is cyclic
  // The count is the largest number of entries that share a prime factor: 2 divides all three
  // here.
  EXPECT_EQ(BlockGroupGenerators({2, 2, 4}), 3);
  EXPECT_EQ(BlockGroupGenerators({6, 3, 1}), 2);  // the prime 3 twice
}

}  // namespace
}  // namespace orv
