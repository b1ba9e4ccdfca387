#pragma once
// Random permutations of the design listing. All draws come from the
// library's own generator (orv::Rand), and the number of draws of each
// operation is fixed, so a listing depends only on the seed.
#include <cstdint>
#include <vector>

namespace orv {

// A permutation of 1..n in exactly n draws: each draw x = rand() % n takes
// slot x, or the first free slot after it cyclically. Empty for n < 1.
std::vector<int> DrawPermutation(int n);

// One draw: an even value gives n, n-1, ..., 1; an odd value 1, 2, ..., n.
std::vector<int> ReverseOrKeep(int n);

// The order of a spatial design's line of items in consecutive groups of the
// given sizes: one draw as ReverseOrKeep over the whole line, so every item
// keeps its neighbours. The reversal is applied only when the sizes read the
// same from either end; otherwise a group would move off its positions and
// the line is kept.
std::vector<int> ReverseOrKeepLine(const std::vector<int>& sizes);

// The order of groups of the given sizes in which a group changes places
// only with groups of its own size, so the sizes still read as given (a
// short last group stays last, replicate groups of unequal sizes keep the
// order the request named): the groups of each size, sizes taken in order of
// first appearance, are drawn by DrawPermutation among the places of that
// size. g groups take g draws; groups all of one size draw exactly
// DrawPermutation(g).
std::vector<int> SizeKeepingGroupOrder(const std::vector<int>& sizes);

// One draw as ReverseOrKeep over the groups; the reversal is applied only
// when the sizes read the same from either end, otherwise the groups keep
// their order.
std::vector<int> ReverseOrKeepGroups(const std::vector<int>& sizes);

// Nested orders of groups of the given sizes: the generator restarts from
// seed, then the sorted sizes s1 <= s2 <= ... are filled one segment at a
// time, so that the first s values are a permutation of 1..s for every size s.
std::vector<int> SegmentPermutation(const std::vector<int>& sizes, uint32_t seed);

struct GroupedPermutationOptions {
  bool reverseOrKeepGroups = false;  // spatial designs keep or reverse the group order
  bool segmented = false;            // items of every group from SegmentPermutation
  bool keepItems = false;            // items of every group kept in their order
  uint32_t seed = 0;                 // restart seed of SegmentPermutation
};

// A permutation of 1..sum(sizes) that keeps consecutive groups together and
// every group on places of its own size: the group order is drawn first
// (SizeKeepingGroupOrder, or ReverseOrKeepGroups; returned in groupOrder,
// 1-based), then the items of each group in that order.
std::vector<int> GroupedPermutation(const std::vector<int>& sizes,
                                    const GroupedPermutationOptions& options,
                                    std::vector<int>* groupOrder);

// Position in the drawn group order of the first group of largest size.
int FirstLargestGroupIndex(const std::vector<int>& groupOrder, const std::vector<int>& sizes);

// Sizes of consecutive groups of groupSize items over n items, plus a last
// group of the remainder (groupSize below 1 counts as 1).
std::vector<int> ConsecutiveGroupSizes(int n, int groupSize);

}  // namespace orv
