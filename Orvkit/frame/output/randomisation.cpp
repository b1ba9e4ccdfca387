/*
 * Draws 1-based orders of items and groups from the shared generator behind Rand. DrawPermutation
 * and ReverseOrKeep do the drawing, the group functions build on them, and GroupedPermutation
 * joins a group order with item orders. Because the generator state is shared, the number and
 * sequence of draws decide what later calls return.
 */
#include "frame/output/randomisation.h"

#include <algorithm>

#include "platform/runtime_random.h"

namespace orv {

std::vector<int> DrawPermutation(int n) {
  std::vector<int> result;
  if (n < 1) return result;
  result.reserve(static_cast<size_t>(n));
  std::vector<char> taken(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    // With n = 3 and slots 2, 2, 0 drawn, the second 2 wraps to 0 and the last 0 moves on to 1,
    // giving 3, 1, 2. Fewer than n slots are taken at this point, so the probe ends.
    int slot = Rand() % n;
    while (taken[static_cast<size_t>(slot)]) slot = (slot + 1) % n;
    taken[static_cast<size_t>(slot)] = 1;
    result.push_back(slot + 1);
  }
  return result;
}

std::vector<int> ReverseOrKeep(int n) {
  const bool reverse = Rand() % 2 == 0;
  std::vector<int> result;
  for (int i = 0; i < n; ++i) result.push_back(reverse ? n - i : i + 1);
  return result;
}

namespace {

bool ReadsTheSameBothWays(const std::vector<int>& sizes) {
  return std::equal(sizes.begin(), sizes.end(), sizes.rbegin());
}

}  // namespace

std::vector<int> ReverseOrKeepLine(const std::vector<int>& sizes) {
  int n = 0;
  for (int size : sizes) n += std::max(size, 0);
  std::vector<int> order = ReverseOrKeep(n);
  // Sorting undoes a reversal after the draw is spent, so the generator advances by one draw
  // whether or not the sizes are symmetric.
  if (!ReadsTheSameBothWays(sizes)) std::sort(order.begin(), order.end());
  return order;
}

std::vector<int> ReverseOrKeepGroups(const std::vector<int>& sizes) {
  std::vector<int> order = ReverseOrKeep(static_cast<int>(sizes.size()));
  if (!ReadsTheSameBothWays(sizes)) std::sort(order.begin(), order.end());
  return order;
}

std::vector<int> SizeKeepingGroupOrder(const std::vector<int>& sizes) {
  std::vector<int> order(sizes.size(), 0);
  std::vector<char> placed(sizes.size(), 0);
  for (size_t first = 0; first < sizes.size(); ++first) {
    if (placed[first]) continue;
    // The places (1-based groups) of this size, permuted among themselves.
    std::vector<int> places;
    for (size_t g = first; g < sizes.size(); ++g) {
      if (sizes[g] != sizes[first]) continue;
      places.push_back(static_cast<int>(g) + 1);
      placed[g] = 1;
    }
    const std::vector<int> drawn = DrawPermutation(static_cast<int>(places.size()));
    for (size_t i = 0; i < places.size(); ++i) {
      // Places 1 and 3 with drawn = 2, 1 give order[0] = 3 and order[2] = 1.
      order[static_cast<size_t>(places[i] - 1)] = places[static_cast<size_t>(drawn[i] - 1)];
    }
  }
  return order;
}

std::vector<int> SegmentPermutation(const std::vector<int>& sizes, uint32_t seed) {
  std::vector<int> sorted(sizes);
  std::sort(sorted.begin(), sorted.end());
  Srand(seed);
  std::vector<int> result;
  int previous = 0;
  for (int size : sorted) {
    // Sizes 5, 2, 3 fill 1..2, then 3, then 4..5; repeated or non-positive sizes add nothing.
    if (size <= previous) continue;
    for (int value : DrawPermutation(size - previous)) result.push_back(value + previous);
    previous = size;
  }
  return result;
}

std::vector<int> GroupedPermutation(const std::vector<int>& sizes,
                                    const GroupedPermutationOptions& options,
                                    std::vector<int>* groupOrder) {
  const int groups = static_cast<int>(sizes.size());
  std::vector<int> starts(sizes.size(), 0);
  for (int g = 1; g < groups; ++g) starts[g] = starts[g - 1] + sizes[g - 1];
  std::vector<int> order =
      options.reverseOrKeepGroups ? ReverseOrKeepGroups(sizes) : SizeKeepingGroupOrder(sizes);
  std::vector<int> result;
  for (int position : order) {
    const int g = position - 1;
    std::vector<int> items;
    // keepItems wins over segmented when both are set, and makes no draws.
    if (options.keepItems) {
      for (int i = 1; i <= sizes[g]; ++i) items.push_back(i);
    } else if (options.segmented) {
      // The generator restarts for each group, so all groups share one nested order, whose first
      // sizes[g] values are a permutation of 1..sizes[g].
      items = SegmentPermutation(sizes, options.seed);
      items.resize(std::min(items.size(), static_cast<size_t>(std::max(sizes[g], 0))));
    } else {
      items = DrawPermutation(sizes[g]);
    }
    for (int value : items) result.push_back(starts[g] + value);
  }
  if (groupOrder) *groupOrder = order;
  return result;
}

int FirstLargestGroupIndex(const std::vector<int>& groupOrder, const std::vector<int>& sizes) {
  // An empty order also returns 0, so the result alone does not show that a group exists.
  int best = 0;
  for (size_t i = 0; i < groupOrder.size(); ++i) {
    const int g = groupOrder[i] - 1;
    const int bestGroup = groupOrder[static_cast<size_t>(best)] - 1;
    if (sizes[static_cast<size_t>(g)] > sizes[static_cast<size_t>(bestGroup)]) best = static_cast<int>(i);
  }
  return best;
}

std::vector<int> ConsecutiveGroupSizes(int n, int groupSize) {
  if (groupSize < 1) groupSize = 1;
  std::vector<int> sizes(static_cast<size_t>(n / groupSize), groupSize);
  // For n = 7 and groupSize = 3, two full groups are followed by one of size 1.
  if (n % groupSize != 0) sizes.push_back(n % groupSize);
  return sizes;
}

}  // namespace orv
