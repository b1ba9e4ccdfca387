#include "blocks/alpha_spatial_search.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "frame/numeric/spatial_test_support.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

struct AlphaSpatialCase {
  int k, s, r, type;
  double rho;
};

// Odd and even s (one or two frequencies counted once), s = 1 and 2, k = 2,
// every model.
const AlphaSpatialCase kCases[] = {{3, 4, 2, 0, 0.5}, {4, 5, 3, 1, 0.5}, {3, 6, 3, 2, 0.5},
                                   {5, 3, 2, 3, 0.4}, {2, 5, 3, 2, 0.5}, {4, 2, 3, 3, 0.7},
                                   {3, 1, 2, 1, 0.5}};

void RandomArrays(AlphaSpatialSearch& search) {
  const int k = search.k(), r = search.r();
  for (int g = 0; g < k; ++g)
    for (int i = 0; i < r; ++i) search.GeneratingArray()[g][i] = Rand() % search.s();
  for (int i = 0; i < r; ++i)
    for (int t = k - 1; t > 0; --t)
      std::swap(search.Arrangement()[t][i], search.Arrangement()[Rand() % (t + 1)][i]);
}

// The efficiency factor of the developed design, computed densely.
double DenseEfficiency(const AlphaSpatialSearch& search, const AlphaSpatialCase& c) {
  OwnedCube<int> design(search.r(), search.k(), search.s());
  search.Develop(design.planes());
  return spatialtest::Efficiency(search.v(), search.r(), design,
                                 spatialtest::Model(c.type, c.k, c.rho),
                                 spatialtest::Identity(c.s));
}

std::string Name(const AlphaSpatialCase& c) {
  return "k=" + std::to_string(c.k) + " s=" + std::to_string(c.s) + " type " +
         std::to_string(c.type);
}

// The frequency-by-frequency value equals (v - 1) / (r tr C+) of the
// developed v x v design, for random generating arrays and arrangements.
TEST(AlphaSpatialSearch, FullEvaluationEqualsTheDenseDesign) {
  Srand(21);
  for (const AlphaSpatialCase& c : kCases) {
    for (int draw = 0; draw < 4; ++draw) {
      SCOPED_TRACE(Name(c) + " draw " + std::to_string(draw));
      AlphaSpatialSearch search(c.k, c.s, c.r, c.type, c.rho);
      RandomArrays(search);
      const double dense = DenseEfficiency(search, c);
      if (!search.Evaluate()) {
        EXPECT_NEAR(dense, 0.0, 1e-9);  // disconnected
        continue;
      }
      EXPECT_NEAR(search.EfficiencyOf(search.Value()), dense, 1e-9);
      EXPECT_LE(dense, search.Bound() + 1e-9);
    }
  }
}

// After any accepted exchanges the kept value equals a full evaluation of
// the arrangement reached, and the evaluated value that of the exchanged one.
TEST(AlphaSpatialSearch, IncrementalValueEqualsFullEvaluation) {
  Srand(8);
  for (const AlphaSpatialCase& c : kCases) {
    SCOPED_TRACE(Name(c));
    AlphaSpatialSearch search(c.k, c.s, c.r, c.type, c.rho);
    do {
      RandomArrays(search);
    } while (!search.Evaluate());
    int accepted = 0;
    for (int t = 0; t < 60; ++t) {
      double value = 0.0;
      if (!search.EvaluateExchange(search.NextExchange(t % 3 == 0), &value)) continue;
      if (t % 2 == 0) continue;  // evaluated, not kept
      search.Accept();
      ++accepted;
      EXPECT_EQ(search.Value(), value);
      AlphaSpatialSearch fresh = search;
      ASSERT_TRUE(fresh.Evaluate());
      ASSERT_NEAR(value, fresh.Value(), 1e-9 * value);
      EXPECT_NEAR(search.EfficiencyOf(value), DenseEfficiency(search, c), 1e-9);
    }
    EXPECT_GT(accepted, 5);
  }
}

// P = identity develops the stage-1 design: block b of replicate i holds at
// position t the treatment t s + ((A[t][i] + b) mod s).
TEST(AlphaSpatialSearch, IdentityArrangementDevelopsStageOne) {
  Srand(2);
  AlphaSpatialSearch search(3, 4, 2, 0, 0.5);
  for (int g = 0; g < 3; ++g)
    for (int i = 0; i < 2; ++i) search.GeneratingArray()[g][i] = Rand() % 4;
  OwnedCube<int> design(2, 3, 4);
  search.Develop(design.planes());
  for (int i = 0; i < 2; ++i)
    for (int t = 0; t < 3; ++t)
      for (int b = 0; b < 4; ++b)
        EXPECT_EQ(design[i][t][b], t * 4 + (search.GeneratingArray()[t][i] + b) % 4);
}

// Frequency 0 and, for even s, s/2 count once; the others twice (their
// conjugates): the weights add up to s.
TEST(AlphaSpatialSearch, FrequencyWeights) {
  EXPECT_EQ(SpatialFrequencyWeight(0, 4), 1);
  EXPECT_EQ(SpatialFrequencyWeight(1, 4), 2);
  EXPECT_EQ(SpatialFrequencyWeight(2, 4), 1);
  EXPECT_EQ(SpatialFrequencyWeight(0, 5), 1);
  EXPECT_EQ(SpatialFrequencyWeight(2, 5), 2);
  for (int s = 1; s <= 9; ++s) {
    int sum = 0;
    for (int f = 0; f <= s / 2; ++f) sum += SpatialFrequencyWeight(f, s);
    EXPECT_EQ(sum, s) << s;
  }
}

// A type outside 0..3 leaves W zero: U = v / (v - 1), and every arrangement
// has the same value (C = r I whatever the arrangement).
TEST(AlphaSpatialSearch, ZeroModelGivesEveryArrangementOneValue) {
  Srand(6);
  AlphaSpatialSearch search(3, 4, 2, 9, 0.5);
  EXPECT_NEAR(search.Bound(), 12.0 / 11.0, 1e-15);
  RandomArrays(search);
  ASSERT_TRUE(search.Evaluate());
  const double value = search.Value();
  for (int t = 0; t < 20; ++t) {
    double next = 0.0;
    ASSERT_TRUE(search.EvaluateExchange(search.NextExchange(false), &next));
    EXPECT_NEAR(next, value, 1e-12);
    search.Accept();
  }
}

// With k = 2 the only exchange of a replicate is its two positions: the
// walk advances the replicate at every step.
TEST(AlphaSpatialSearch, WalkOfPairsAdvancesTheReplicate) {
  AlphaSpatialSearch search(2, 3, 3, 2, 0.5);
  const PositionExchange expected[] = {{0, 1, 1}, {0, 1, 2}, {0, 1, 0}, {0, 1, 1}};
  for (const PositionExchange& e : expected) EXPECT_EQ(search.NextExchange(true), e);
  // k = 3 from (0, 1) in replicate 0: (0, 2), (1, 2), then replicate 1.
  AlphaSpatialSearch three(3, 3, 2, 2, 0.5);
  const PositionExchange walk[] = {{0, 2, 0}, {1, 2, 0}, {0, 1, 1}, {0, 2, 1}};
  for (const PositionExchange& e : walk) EXPECT_EQ(three.NextExchange(true), e);
}

// "debug.dat" for k = 3, r = 2: three lines of P, an empty line, three of A.
TEST(AlphaSpatialSearch, ArrangementText) {
  AlphaSpatialSearch search(3, 12, 2, 0, 0.5);
  const int a[3][2] = {{0, 11}, {3, 7}, {10, 2}};
  for (int g = 0; g < 3; ++g)
    for (int i = 0; i < 2; ++i) search.GeneratingArray()[g][i] = a[g][i];
  std::swap(search.Arrangement()[0][1], search.Arrangement()[2][1]);
  EXPECT_EQ(ArrangementText(3, 2, search.Arrangement(), search.GeneratingArray()),
            " 0 2\n 1 1\n 2 0\n\n 011\n 3 7\n10 2\n");
}

}  // namespace
}  // namespace orv
