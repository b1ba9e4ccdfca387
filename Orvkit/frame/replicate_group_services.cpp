/*
 * Stacks the replicates of a design into long groups and its blocks into groups of c neighbours,
 * so that treatments can be counted per stack and block group. BuildReplicateGroupLayout first has
 * CheckLongGroupSizes accept the sizes, then fills the layout that ContiguityCriterion counts
 * from. ContiguityMinimum works from the sizes alone and gives the sum of squares of evenly spread
 * counts.
 */
#include "frame/replicate_group_services.h"

#include <algorithm>
#include <cstdint>

#include "frame/count_services.h"

namespace orv {

std::string CheckLongGroupSizes(int r, const std::vector<int>& longSizes) {
  if (longSizes.empty()) return "No long column groups";
  int64_t total = 0;
  for (int m : longSizes) {
    if (m < 1 || m > r) return "Every long column group must hold between 1 and the number of replicates";
    total += m;
  }
  if (total != r) return "The long column groups must hold every replicate once";
  return std::string();
}

// Walks the running end of each group: with sizes {3, 2}, treatment 3 is not below 3 but is below
// 5, so it lies in group 1. Numbers past the last end go to the filler group.
int NestedGroupOf(int t, const std::vector<int>& nestedSizes) {
  int64_t end = 0;
  for (size_t g = 0; g < nestedSizes.size(); ++g) {
    end += nestedSizes[g];
    if (t < end) return static_cast<int>(g);
  }
  return FillerNestedGroup(nestedSizes);
}

bool BuildReplicateGroupLayout(int k, int b, int r, int*** design, int c,
                               const std::vector<int>& longSizes,
                               const std::vector<int>& nestedSizes,
                               ReplicateGroupLayout* layout) {
  if (k < 1 || b < 1 || r < 1 || c < 1 || !CheckLongGroupSizes(r, longSizes).empty()) return false;
  ReplicateGroupLayout& out = *layout;
  out.k = k;
  out.b = b;
  out.r = r;
  out.c = c;
  out.ngroups = (b - 1) / c + 1;
  out.longSizes = longSizes;
  out.groupSizes.assign(static_cast<size_t>(out.ngroups), c);
  if (b % c != 0) out.groupSizes.back() = b % c;
  const int NL = static_cast<int>(longSizes.size());
  const int longest = *std::max_element(longSizes.begin(), longSizes.end());
  const int joinedRows = static_cast<int>(CheckedCellCount({k, c, longest}));
  out.longGroup.Resize(r, k, b);
  out.joinedRow.Resize(r, k, b);
  out.contiguousGroup.Resize(r, k, b);
  out.nestedCodes.Resize(r, k, b);
  out.joined.Resize(NL, joinedRows, out.ngroups);

  int L = 0, first = 0;  // long group of replicate i and its first replicate
  for (int i = 0; i < r; ++i) {
    if (i - first >= longSizes[L]) {
      first += longSizes[L];
      ++L;
    }
    const int m = longSizes[L];
    for (int p = 0; p < k; ++p) {
      for (int j = 0; j < b; ++j) {
        const int t = design[i][p][j];
        // Plots of one block come first, then the replicates of the stack, then the blocks of the
        // group. With k = 2, c = 2, m = 3, the plot p = 1 of block j = 3 in the stack's second
        // replicate gets ((1 * 3) + 1) * 2 + 1 = 9.
        const int row = ((j % c) * m + (i - first)) * k + p;
        if (row < 0 || row >= joinedRows) return false;
        out.nestedCodes[i][p][j] = NestedGroupOf(t, nestedSizes);
        out.longGroup[i][p][j] = L;
        out.joinedRow[i][p][j] = row;
        out.contiguousGroup[i][p][j] = j / c;
        out.joined[L][row][j / c] = t;
      }
    }
  }
  return true;
}

double ContiguityCriterion(int P, ReplicateGroupLayout& layout, OwnedCube<int>* counts) {
  const int NL = static_cast<int>(layout.longSizes.size());
  counts->Resize(NL, layout.ngroups, P);
  return ContiguousGroupCountSquares(P, layout.k, layout.ngroups, NL, layout.groupSizes.data(),
                                     layout.longSizes.data(), counts->planes(),
                                     layout.joined.planes());
}

double ContiguityMinimum(int P, int k, int b, int c, const std::vector<int>& longSizes) {
  const int64_t G = b / c;
  const int64_t rem = b - G * c;
  double total = 0.0;
  for (int size : longSizes) {
    const int64_t m = size;
    const int64_t q1 = m * c * k / P;
    const int64_t q2 = m * rem * k / P;
    const int64_t m2 = m * rem * k % P;
    // Number of full groups holding a treatment q1 + 1 times. For P = 6, k = 2, b = 3, c = 2 and
    // one stack of 2: q1 = 1, q2 = 0, m2 = 4, s = 1, so the sum is 2 * 4 + 4 * 2 = 16.
    const int64_t s = m - G * q1 - q2;
    const int64_t most = (G - s) * q1 * q1 + s * (q1 + 1) * (q1 + 1) + q2 * q2;
    const int64_t rest = (G - s + 1) * q1 * q1 + (s - 1) * (q1 + 1) * (q1 + 1) + (q2 + 1) * (q2 + 1);
    total += static_cast<double>((P - m2) * most + m2 * rest);
  }
  return total;
}

}  // namespace orv
