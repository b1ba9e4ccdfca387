#include "frame/output/randomisation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "platform/runtime_random.h"

namespace orv {
namespace {

bool IsPermutationOf1ToN(std::vector<int> values, int n) {
  std::sort(values.begin(), values.end());
  std::vector<int> expected(static_cast<size_t>(n));
  std::iota(expected.begin(), expected.end(), 1);
  return values == expected;
}

// Draws consumed by fn, measured against a fresh sequence from seed.
template <class Fn>
int DrawsUsed(uint32_t seed, Fn fn) {
  Srand(seed);
  fn();
  const int next = Rand();
  Srand(seed);
  for (int used = 0; used < 10000; ++used) {
    if (Rand() == next) return used;
  }
  return -1;
}

TEST(Randomisation, DrawPermutationUsesExactlyNDraws) {
  for (int n : {1, 2, 7, 40}) {
    Srand(99);
    EXPECT_TRUE(IsPermutationOf1ToN(DrawPermutation(n), n)) << n;
    EXPECT_EQ(n, DrawsUsed(99, [n] { DrawPermutation(n); })) << n;
  }
  EXPECT_TRUE(DrawPermutation(0).empty());
}

TEST(Randomisation, DrawPermutationFollowsTheSlotRule) {
  // Replay the rule: each draw takes its slot or the next free one.
  Srand(5);
  std::vector<int> draws;
  for (int i = 0; i < 6; ++i) draws.push_back(Rand() % 6);
  std::vector<int> expected;
  std::vector<bool> taken(6, false);
  for (int x : draws) {
    while (taken[x]) x = (x + 1) % 6;
    taken[x] = true;
    expected.push_back(x + 1);
  }
  Srand(5);
  EXPECT_EQ(expected, DrawPermutation(6));
}

TEST(Randomisation, ReverseOrKeepIsOneDraw) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    Srand(seed);
    const bool even = Rand() % 2 == 0;
    Srand(seed);
    const std::vector<int> order = ReverseOrKeep(4);
    EXPECT_EQ(even ? std::vector<int>({4, 3, 2, 1}) : std::vector<int>({1, 2, 3, 4}), order);
    EXPECT_EQ(1, DrawsUsed(seed, [] { ReverseOrKeep(4); }));
  }
}

// A spatial line is reversed whole or kept, in one draw; groups of sizes
// that do not read the same from either end would leave their positions, so
// such a line is always kept.
TEST(Randomisation, ReverseOrKeepLineKeepsEveryGroupOnItsPositions) {
  struct Case {
    std::vector<int> sizes;
    bool mayReverse;
  };
  for (const Case& c : {Case{{1, 1, 1, 1}, true}, Case{{2, 2}, true}, Case{{2, 1, 2}, true},
                        Case{{2, 1}, false}, Case{{2, 2, 1}, false}}) {
    const int n = std::accumulate(c.sizes.begin(), c.sizes.end(), 0);
    std::vector<int> kept(static_cast<size_t>(n)), reversed(static_cast<size_t>(n));
    std::iota(kept.begin(), kept.end(), 1);
    std::reverse_copy(kept.begin(), kept.end(), reversed.begin());
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
      Srand(seed);
      const bool even = Rand() % 2 == 0;
      Srand(seed);
      EXPECT_EQ(even && c.mayReverse ? reversed : kept, ReverseOrKeepLine(c.sizes)) << n;
      EXPECT_EQ(1, DrawsUsed(seed, [&c] { ReverseOrKeepLine(c.sizes); }));
    }
  }
}

// A group changes places only with groups of its own size, in one draw per
// group; groups all of one size draw exactly DrawPermutation, so their orders
// are those the listing drew before the sizes were kept. Reversing or keeping
// groups is one draw, and reverses only sizes that read the same either way.
TEST(Randomisation, GroupOrdersKeepEveryGroupSizeInItsPlace) {
  for (const std::vector<int>& sizes : std::vector<std::vector<int>>{
           {2, 2, 2, 2}, {3, 3, 1}, {3, 2}, {1, 2, 1, 2, 2}, {4}, {2, 1, 2}}) {
    SCOPED_TRACE(::testing::Message() << sizes.size() << " groups, first " << sizes[0]);
    const int g = static_cast<int>(sizes.size());
    const bool oneSize = std::count(sizes.begin(), sizes.end(), sizes[0]) == g;
    const bool symmetric = std::equal(sizes.begin(), sizes.end(), sizes.rbegin());
    std::set<std::vector<int>> orders;
    bool reversed = false;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      Srand(seed);
      const std::vector<int> order = SizeKeepingGroupOrder(sizes);
      ASSERT_TRUE(IsPermutationOf1ToN(order, g));
      for (int i = 0; i < g; ++i) EXPECT_EQ(sizes[static_cast<size_t>(i)], sizes[static_cast<size_t>(order[i] - 1)]);
      EXPECT_EQ(g, DrawsUsed(seed, [&sizes] { SizeKeepingGroupOrder(sizes); }));
      if (oneSize) {
        Srand(seed);
        EXPECT_EQ(DrawPermutation(g), order);
      }
      orders.insert(order);
      Srand(seed);
      const std::vector<int> kept = ReverseOrKeepGroups(sizes);
      for (int i = 0; i < g; ++i) EXPECT_EQ(sizes[static_cast<size_t>(i)], sizes[static_cast<size_t>(kept[i] - 1)]);
      EXPECT_EQ(1, DrawsUsed(seed, [&sizes] { ReverseOrKeepGroups(sizes); }));
      reversed = reversed || kept.front() != 1;
    }
    // Groups of one size among several still move.
    EXPECT_EQ(sizes.size() != std::set<int>(sizes.begin(), sizes.end()).size(), orders.size() > 1);
    EXPECT_EQ(symmetric && g > 1, reversed);
  }
}

TEST(Randomisation, SegmentPermutationIsNestedAndRestartsTheGenerator) {
  const std::vector<int> sizes = {5, 2, 3};
  Srand(1234);
  const std::vector<int> first = SegmentPermutation(sizes, 77);
  Srand(999);
  EXPECT_EQ(first, SegmentPermutation(sizes, 77));
  for (int s : {2, 3, 5}) {
    EXPECT_TRUE(IsPermutationOf1ToN(std::vector<int>(first.begin(), first.begin() + s), s)) << s;
  }
}

TEST(Randomisation, GroupedPermutationKeepsGroupsTogether) {
  const std::vector<int> sizes = {3, 1, 4};
  const int starts[] = {0, 3, 4};
  Srand(42);
  std::vector<int> groupOrder;
  const std::vector<int> order = GroupedPermutation(sizes, {}, &groupOrder);
  ASSERT_TRUE(IsPermutationOf1ToN(order, 8));
  ASSERT_TRUE(IsPermutationOf1ToN(groupOrder, 3));
  size_t at = 0;
  for (int g : groupOrder) {
    for (int i = 0; i < sizes[g - 1]; ++i, ++at) {
      EXPECT_GT(order[at], starts[g - 1]);
      EXPECT_LE(order[at], starts[g - 1] + sizes[g - 1]);
    }
  }
  EXPECT_EQ(2, FirstLargestGroupIndex({2, 1, 3}, sizes));
  EXPECT_EQ(0, FirstLargestGroupIndex({3, 1, 2}, sizes));
}

TEST(Randomisation, SegmentedGroupsShareOneNestedOrder) {
  GroupedPermutationOptions options;
  options.segmented = true;
  options.seed = 11;
  const std::vector<int> sizes = {2, 3};
  Srand(3);
  std::vector<int> groupOrder;
  const std::vector<int> order = GroupedPermutation(sizes, options, &groupOrder);
  const std::vector<int> nested = SegmentPermutation(sizes, 11);
  size_t at = 0;
  for (int g : groupOrder) {
    const int start = g == 1 ? 0 : 2;
    for (int i = 0; i < sizes[g - 1]; ++i, ++at) EXPECT_EQ(start + nested[i], order[at]);
  }
}

TEST(Randomisation, ConsecutiveGroupSizes) {
  EXPECT_EQ(std::vector<int>({3, 3, 1}), ConsecutiveGroupSizes(7, 3));
  EXPECT_EQ(std::vector<int>({1, 1}), ConsecutiveGroupSizes(2, 0));
  EXPECT_EQ(std::vector<int>({4}), ConsecutiveGroupSizes(4, 4));
}

}  // namespace
}  // namespace orv
