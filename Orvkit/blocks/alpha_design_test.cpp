/*
 * Checks the alpha design functions against independent results: a dense efficiency computed from
 * the developed blocks, known lattice efficiencies and small layouts worked by hand. The
 * parameterized tests draw seeded random arrays over sizes with and without contiguous columns,
 * then compare efficiencies or count treatments and column groups. The remaining tests write array
 * entries directly to reach exact cases such as disconnected designs, single-block replicates and
 * relabelled arrays. Shared helpers develop an array and list its blocks, so most efficiency
 * checks also exercise the development step.
 */
#include "blocks/alpha_design.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

#include "blocks/alpha_test_support.h"
#include "frame/numeric/block_design_test_support.h"
#include "frame/records/row_tables.h"
#include "frame/numeric/upper_bounds.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

using designtest::AlphaCase;
using designtest::SizesFor;

OwnedCube<int> Developed(const AlphaSizes& sizes, const AlphaArray& array) {
  OwnedCube<int> design(sizes.r, sizes.k, sizes.s);
  DevelopAlphaDesign(sizes, array, design.planes());
  return design;
}

// Every block of every replicate as a list of treatments.
designtest::Table BlocksOf(const AlphaSizes& sizes, const OwnedCube<int>& design) {
  designtest::Table blocks;
  // Blocks are listed replicate by replicate, so block b of replicate rho has index rho * s + b.
  for (int rho = 0; rho < sizes.r; ++rho)
    for (int b = 0; b < sizes.s; ++b) {
      blocks.emplace_back();
      for (int l = 0; l < sizes.k; ++l) blocks.back().push_back(design[rho][l][b]);
    }
  return blocks;
}

// Fourier E of the array against the dense canonical-efficiency evaluation of
// the developed design; returns whether the design is connected.
bool ExpectFourierMatchesDense(const AlphaSizes& sizes, const AlphaArray& array) {
  // The tables are built afresh for each call, so no stored inverses carry over from another
  // array.
  FourierTables tables = AlphaFourierTables(sizes);
  double T = -1.0;
  const double fourier = EvaluateGeneratingArray(sizes, array, &tables, &T);
  const double dense =
      designtest::BlocksEfficiencyFactor(sizes.Treatments(), BlocksOf(sizes, Developed(sizes, array)));
  EXPECT_NEAR(fourier, dense, 1e-9);
  // A disconnected array evaluates to exactly 0, and the comparison above then requires the dense
  // value to vanish as well.
  return fourier > 0.0;
}

class AlphaRandomArrays : public ::testing::TestWithParam<AlphaCase> {};

// Random arrays may be disconnected, where both methods merely agree on 0. Twelve seeds are tried
// and at least one must be connected, so that the comparison covers a real efficiency.
TEST_P(AlphaRandomArrays, FourierEfficiencyEqualsCanonicalEfficiencyOfDevelopedDesign) {
  const AlphaSizes sizes = SizesFor(GetParam());
  int connected = 0;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    Srand(seed);
    AlphaArray array = MakeAlphaArray(sizes);
    ASSERT_TRUE(RandomGeneratingArray(sizes, &array));
    if (ExpectFourierMatchesDense(sizes, array)) ++connected;
  }
  EXPECT_GT(connected, 0);
}

TEST_P(AlphaRandomArrays, EveryReplicateHoldsEachTreatmentOnceAndColumnsStayBalanced) {
  const AlphaSizes sizes = SizesFor(GetParam());
  Srand(7);
  AlphaArray array = MakeAlphaArray(sizes);
  ASSERT_TRUE(RandomGeneratingArray(sizes, &array));
  const OwnedCube<int> design = Developed(sizes, array);
  for (int rho = 0; rho < sizes.r; ++rho) {
    // A replicate has k s = v cells. Finding v distinct values with minimum 0 and maximum v - 1
    // therefore proves that each treatment occurs exactly once.
    std::set<int> seen;
    for (int l = 0; l < sizes.k; ++l)
      for (int b = 0; b < sizes.s; ++b) seen.insert(design[rho][l][b]);
    EXPECT_EQ(static_cast<int>(seen.size()), sizes.Treatments());
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), sizes.Treatments() - 1);
  }
  // Free random values have neither a reservoir nor recorded counts to compare.
  if (!sizes.contiguous) return;
  for (int g = 0; g < sizes.Groups(); ++g) {
    const int rows = sizes.groupRows[g], z = sizes.groupSizes[g];
    for (int l = 0; l < sizes.k; ++l) {
      // values covers real and reservoir rows together, while count covers the real rows only, as
      // the recorded counts do.
      std::vector<int> values(sizes.s, 0), count(sizes.q, 0);
      for (int x = 0; x < rows; ++x) {
        ++values[array.groups[g][x][l]];
        if (x < z) ++count[array.groups[g][x][l] / sizes.n];
      }
      for (int v : values) EXPECT_EQ(v, rows / sizes.s);  // the reservoir completes the column
      EXPECT_EQ(count, array.counts[g][l]);
      int squares = 0;
      for (int c : count) squares += c * c;
      EXPECT_EQ(squares, BalancedSquareSum(z, sizes.q));
    }
  }
}

// The fields are k, s, r, contiguity, n and group sizes. In the z > q case, z = 6 and q = 2 force
// counts of 3 and 3, a square sum of 18; with q = 1 every value falls in the one column group, so
// the first shuffle is accepted.
INSTANTIATE_TEST_SUITE_P(
    Sizes, AlphaRandomArrays,
    ::testing::Values(AlphaCase{3, 4, 3, false, 1, {}},          // n = 1, s even
                      AlphaCase{4, 5, 3, false, 1, {}},          // n = 1, s odd
                      AlphaCase{5, 3, 2, false, 1, {}},          // k > s
                      AlphaCase{3, 6, 4, true, 1, {2, 2}},       // contiguous, n = 1
                      AlphaCase{3, 4, 3, true, 2, {3}},          // n > 1
                      AlphaCase{2, 6, 4, true, 3, {3, 1}},       // n > 1, two groups
                      AlphaCase{3, 4, 6, true, 2, {6}},          // z > q: several per column group
                      AlphaCase{3, 2, 4, true, 2, {4}}));        // q = 1

// Square lattices, s prime (or s = 4 with r = 2): replicate i holds i l mod s
// at position l. They reach the resolvable bound.
struct LatticeCase {
  int v, k, r;
  double efficiency;
};

class AlphaLattices : public ::testing::TestWithParam<LatticeCase> {};

// Replicates i < j differ by (j - i) l mod s. When these differences take each value once, every
// off-diagonal entry of the frequency matrices sums to zero, leaving (1 - 1/r) I. For v = 49, k =
// 7, r = 3 each inverse has trace 4.5, so T = 27 and E = 48 / (48 - 18 + 27) = 16 / 19. With s = 4
// a third replicate would break this, since 2 l mod 4 gives only 0 and 2.
TEST_P(AlphaLattices, ReachTheResolvableBound) {
  const LatticeCase c = GetParam();
  const AlphaSizes sizes = SizesFor({c.k, c.v / c.k, c.r, false, 1, {}});
  AlphaArray array = MakeAlphaArray(sizes);
  for (int i = 0; i < c.r; ++i)
    for (int l = 0; l < c.k; ++l) array.groups[0][i][l] = i * l % sizes.s;
  FourierTables tables = AlphaFourierTables(sizes);
  double T = 0.0;
  const double E = EvaluateGeneratingArray(sizes, array, &tables, &T);
  // The looser tolerance allows for expected values written to six decimals, such as 0.714286; the
  // computed bound is held to 1e-9.
  EXPECT_NEAR(E, c.efficiency, 5e-7);
  EXPECT_NEAR(E, ResolvableBlockBound(c.v, c.k, c.r), 1e-9);
  ExpectFourierMatchesDense(sizes, array);
}

INSTANTIATE_TEST_SUITE_P(SimpleAndTriple, AlphaLattices,
                         ::testing::Values(LatticeCase{25, 5, 2, 0.75},
                                           LatticeCase{16, 4, 2, 0.714286},
                                           LatticeCase{25, 5, 3, 0.8},
                                           LatticeCase{49, 7, 3, 16.0 / 19.0}));

// All three differences are 0, so the off-diagonal term is 3 / (2 * 3) = 1/2, equal to the
// diagonal 1 - 1/2, and every frequency matrix is singular. The starting value 42 shows that a
// failed evaluation leaves T alone.
TEST(AlphaDesign, EqualReplicatesAreDisconnected) {
  const AlphaSizes sizes = SizesFor({3, 4, 2, false, 1, {}});
  AlphaArray array = MakeAlphaArray(sizes);
  array.groups[0][0] = {0, 1, 3};
  array.groups[0][1] = {0, 1, 3};
  FourierTables tables = AlphaFourierTables(sizes);
  double T = 42.0;
  EXPECT_EQ(EvaluateGeneratingArray(sizes, array, &tables, &T), 0.0);
  EXPECT_EQ(T, 42.0);
}

// With s = 1 the only group element is 0, so the zero array is already a complete design. The
// result is exactly 1 because the formula is bypassed.
TEST(AlphaDesign, OneBlockPerReplicateIsFullyEfficient) {
  const AlphaSizes sizes = SizesFor({4, 1, 3, false, 1, {}});
  AlphaArray array = MakeAlphaArray(sizes);
  FourierTables tables = AlphaFourierTables(sizes);
  double T = -1.0;
  EXPECT_EQ(EvaluateGeneratingArray(sizes, array, &tables, &T), 1.0);
}

TEST(AlphaDesign, DevelopsOverTheProductGroup) {
  // s = 6, n = 3, q = 2: value (c, a) = (1, 2) in block j n + t.
  const AlphaSizes sizes = SizesFor({2, 6, 1, true, 3, {1}});
  AlphaArray array = MakeAlphaArray(sizes);
  array.groups[0][0] = {5, 0};
  const OwnedCube<int> design = Developed(sizes, array);
  // Block 1 adds (0, 1) to (1, 2): the second part wraps to 0 without carrying into the first,
  // giving 3. Addition modulo 6 would give 0 instead.
  const std::vector<int> expected = {5, 3, 4, 2, 0, 1};
  for (int b = 0; b < 6; ++b) {
    EXPECT_EQ(design[0][0][b], expected[b]);
    // Position 1 holds the zero element, so block b gets b itself, offset by s = 6.
    EXPECT_EQ(design[0][1][b], 6 + b);
  }
  EXPECT_EQ(GroupDifference(5, 1, 2, 3), 5);  // (0, 1) - (1, 2) = (1, 2)
}

// Relabellings of the developed design keep E: a constant of Gamma added to
// one replicate's row or to one plot column, all entries negated; and for
// n = 1 permuted replicates or plot positions and a unit multiple of Z_s.
TEST(AlphaDesign, RelabellingsKeepTheEfficiency) {
  using Change = std::function<void(const AlphaSizes&, IntRows*)>;
  // x + c in Z_3 x Z_2.
  auto plus = [](int x, int c) { return GroupDifference(GroupDifference(c, 0, 3, 2), x, 3, 2); };
  struct Case {
    AlphaCase sizes;
    std::vector<Change> changes;
  };
  const std::vector<Case> cases = {
      {{4, 6, 3, true, 2, {3}},
       {[&](const AlphaSizes& z, IntRows* a) {
          // The element 3 is (1, 1). A constant on one replicate only multiplies its row and
          // column of each frequency matrix by unit phases, which keeps the trace of the inverse.
          for (int l = 0; l < z.k; ++l) (*a)[1][l] = plus((*a)[1][l], 3);
        },
        [&](const AlphaSizes& z, IntRows* a) {
          // A constant on one plot position cancels in every difference between replicates, so the
          // counts do not change at all.
          for (int i = 0; i < z.r; ++i) (*a)[i][2] = plus((*a)[i][2], 5);
        },
        [](const AlphaSizes& z, IntRows* a) {
          // Subtracting from 0 negates the element, which turns each frequency matrix into its
          // complex conjugate.
          for (int i = 0; i < z.r; ++i)
            for (int l = 0; l < z.k; ++l) (*a)[i][l] = GroupDifference((*a)[i][l], 0, 3, 2);
        }}},
      {{4, 7, 3, false, 1, {}},
       {[](const AlphaSizes&, IntRows* a) { std::swap((*a)[0], (*a)[2]); },
        [](const AlphaSizes& z, IntRows* a) {
          for (int i = 0; i < z.r; ++i) std::swap((*a)[i][0], (*a)[i][3]);
        },
        [](const AlphaSizes& z, IntRows* a) {
          // Because 3 is invertible modulo 7, the multiplication only permutes the nonzero
          // frequencies, and their trace sum stays the same.
          for (int i = 0; i < z.r; ++i)
            for (int l = 0; l < z.k; ++l) (*a)[i][l] = 3 * (*a)[i][l] % z.s;
        }}},
  };
  for (const Case& c : cases) {
    const AlphaSizes sizes = SizesFor(c.sizes);
    Srand(11);
    AlphaArray array = MakeAlphaArray(sizes);
    ASSERT_TRUE(RandomGeneratingArray(sizes, &array));
    FourierTables tables = AlphaFourierTables(sizes);
    double T = 0.0;
    const double E = EvaluateGeneratingArray(sizes, array, &tables, &T);
    // A disconnected start would make the comparisons below hold trivially as 0 against 0.
    ASSERT_GT(E, 0.0);
    for (const Change& change : c.changes) {
      // Each change starts from the original array. Its recorded column-group counts may go stale,
      // which is harmless here because evaluation reads only the group tables.
      AlphaArray changed = array;
      change(sizes, &changed.groups[0]);
      EXPECT_NEAR(EvaluateGeneratingArray(sizes, changed, &tables, &T), E, 1e-12);
    }
  }
}

TEST(AlphaDesign, RefusesSizesThatCannotBeGenerated) {
  AlphaSizes sizes;
  const char* error = nullptr;
  EXPECT_FALSE(AlphaSizesOf(3, 6, 4, true, 4, {4}, &sizes, &error));  // n does not divide s
  EXPECT_NE(error, nullptr);
  EXPECT_FALSE(AlphaSizesOf(3, 6, 4, true, 2, {4, 0}, &sizes, &error));
  // These sizes add up to r = 4, so only the test of each single size can refuse them.
  EXPECT_FALSE(AlphaSizesOf(3, 6, 4, true, 2, {5, -1}, &sizes, &error));
  EXPECT_FALSE(AlphaSizesOf(3, 6, 4, true, 2, {3}, &sizes, &error));
  EXPECT_FALSE(AlphaSizesOf(0, 6, 4, false, 1, {}, &sizes, &error));
  // n = 5 does not divide s = 6, but without contiguity it is replaced by 1 before the
  // divisibility test.
  EXPECT_TRUE(AlphaSizesOf(3, 6, 4, false, 5, {}, &sizes, &error));
  EXPECT_EQ(sizes.n, 1);
  // The single group keeps its r = 4 rows and is not rounded up to s = 6, as there is no
  // reservoir.
  EXPECT_EQ(sizes.groupRows, std::vector<int>{4});
}

TEST(AlphaDesign, ReservoirRowsCompleteEachGroupToAMultipleOfS) {
  const AlphaSizes sizes = SizesFor({3, 4, 7, true, 2, {5, 2}});
  // With s = 4 the groups of 5 and 2 replicates get 3 and 2 reservoir rows.
  EXPECT_EQ(sizes.groupRows, (std::vector<int>{8, 4}));
  EXPECT_EQ(BalancedSquareSum(5, 2), 13);  // 3 + 2
  EXPECT_EQ(BalancedSquareSum(2, 3), 2);   // 1 + 1 + 0
}

}  // namespace
}  // namespace orv
