/*
 * Turns a design of replicates into lookup tables that say where each plot falls in its long and
 * contiguous group, then scores and bounds how evenly the codes are spread. Group sizes are
 * checked, expanded into lists of replicates, and one pass over the plots fills the index tables
 * and joined codes together. The criterion counts from the joined table, so the layout must be
 * built first; the counts it leaves behind feed the fixed-filler minimum.
 */
#include "frame/numeric/replicate_group_services.h"

#include <algorithm>
#include <cstdint>

#include "frame/numeric/count_services.h"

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

bool LongGroupSizesOf(const DesignParameters& p, std::vector<int>* sizes, std::string* reason) {
  const int NL = std::max(p.NumberOfLongColumnGroups, 1);
  if (NL > MAXL) {
    *reason = "Too many long column groups";
    return false;
  }
  sizes->assign(p.LongColumnGroupSizes, p.LongColumnGroupSizes + NL);
  // A single group takes its size from Replicates whatever the table holds, so the check below can
  // then fail only when Replicates is below 1.
  if (NL == 1) (*sizes)[0] = p.Replicates;
  *reason = CheckLongGroupSizes(p.Replicates, *sizes);
  return reason->empty();
}

bool NestedGroupSizesOf(const DesignParameters& p, std::vector<int>* sizes, std::string* reason) {
  const int NG = std::max(p.NumberOfNestedGroups, 1);
  if (NG > MAXG) {
    *reason = "Too many nested groups";
    return false;
  }
  sizes->assign(p.NestedGroupSizes, p.NestedGroupSizes + NG);
  return true;
}

int NestedGroupOf(int t, const std::vector<int>& nestedSizes) {
  int64_t end = 0;
  for (size_t g = 0; g < nestedSizes.size(); ++g) {
    end += nestedSizes[g];
    // Here end is one past the last code of group g: sizes 2 and 3 give ends 2 and 5, so code 4
    // lands in group 1 and code 5 falls out of the loop.
    if (t < end) return static_cast<int>(g);
  }
  return FillerNestedGroup(nestedSizes);
}

std::vector<std::vector<int>> ConsecutiveReplicateGroups(const std::vector<int>& longSizes) {
  std::vector<std::vector<int>> members(longSizes.size());
  int next = 0;
  for (size_t L = 0; L < longSizes.size(); ++L)
    for (int q = 0; q < longSizes[L]; ++q) members[L].push_back(next++);
  return members;
}

bool BuildReplicateGroupLayout(int k, int b, int r, int*** design, int c,
                               const std::vector<int>& longSizes,
                               const std::vector<int>& nestedSizes,
                               ReplicateGroupLayout* layout) {
  if (!CheckLongGroupSizes(r, longSizes).empty()) return false;
  return BuildReplicateGroupLayout(k, b, r, design, c, ConsecutiveReplicateGroups(longSizes),
                                   nestedSizes, layout, false);
}

namespace {

// Whether every replicate 0 .. r - 1 lies in exactly one non-empty group.
bool PartitionsReplicates(int r, const std::vector<std::vector<int>>& members) {
  if (members.empty()) return false;
  std::vector<char> seen(static_cast<size_t>(r), 0);
  for (const std::vector<int>& group : members) {
    if (group.empty()) return false;
    for (int i : group) {
      // The range test must precede seen[i]. A replicate met twice fails here; one left out fails
      // in the final all_of.
      if (i < 0 || i >= r || seen[i]) return false;
      seen[i] = 1;
    }
  }
  return std::all_of(seen.begin(), seen.end(), [](char s) { return s != 0; });
}

}  // namespace

bool BuildReplicateGroupLayout(int k, int b, int r, int*** design, int c,
                               const std::vector<std::vector<int>>& members,
                               const std::vector<int>& nestedSizes,
                               ReplicateGroupLayout* layout, bool transposed) {
  // The dimensions are tested before the partition, whose seen table is sized from r, and before c
  // is used as a divisor.
  if (k < 1 || b < 1 || r < 1 || c < 1 || !PartitionsReplicates(r, members)) return false;
  ReplicateGroupLayout& out = *layout;
  out.k = k;
  out.b = b;
  out.r = r;
  out.c = c;
  out.ngroups = (b - 1) / c + 1;
  out.longSizes.clear();
  for (const std::vector<int>& group : members) out.longSizes.push_back(static_cast<int>(group.size()));
  out.groupSizes.assign(static_cast<size_t>(out.ngroups), c);
  if (b % c != 0) out.groupSizes.back() = b % c;
  const int NL = static_cast<int>(members.size());
  // The long groups share one row count, so the longest sets it; shorter ones leave their last
  // rows unwritten.
  const int longest = *std::max_element(out.longSizes.begin(), out.longSizes.end());
  const int joinedRows = static_cast<int>(CheckedCellCount({k, c, longest}));
  const int rows = transposed ? b : k, columns = transposed ? k : b;
  out.longGroup.Resize(r, rows, columns);
  out.joinedRow.Resize(r, rows, columns);
  out.contiguousGroup.Resize(r, rows, columns);
  out.nestedCodes.Resize(r, rows, columns);
  out.joined.Resize(NL, joinedRows, out.ngroups);

  for (int L = 0; L < NL; ++L) {
    const int m = out.longSizes[L];
    for (int q = 0; q < m; ++q) {
      const int i = members[L][q];
      for (int p = 0; p < k; ++p) {
        for (int j = 0; j < b; ++j) {
          const int x = transposed ? j : p, y = transposed ? p : j;
          const int t = design[i][x][y];
          // With k = 2, c = 2 and m = 2, block 3, place 1, position 0 gives (1 x 2 + 1) x 2 + 0 =
          // 6. The largest row is c m k - 1, which fits because m is at most longest.
          const int row = ((j % c) * m + q) * k + p;
          if (row < 0 || row >= joinedRows) return false;
          out.nestedCodes[i][x][y] = NestedGroupOf(t, nestedSizes);
          out.longGroup[i][x][y] = L;
          out.joinedRow[i][x][y] = row;
          out.contiguousGroup[i][x][y] = j / c;
          out.joined[L][row][j / c] = t;
        }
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
    const int64_t s = m - G * q1 - q2;
    // P = 15, k = 3, b = 5, c = 2 and m = 3 give q1 = 1, q2 = 0, m2 = 9 and s = 1, so most = 1 + 4
    // + 0 = 5, rest = 2 + 0 + 1 = 3 and the total is 6 x 5 + 9 x 3 = 57.
    const int64_t most = (G - s) * q1 * q1 + s * (q1 + 1) * (q1 + 1) + q2 * q2;
    const int64_t rest = (G - s + 1) * q1 * q1 + (s - 1) * (q1 + 1) * (q1 + 1) + (q2 + 1) * (q2 + 1);
    total += static_cast<double>((P - m2) * most + m2 * rest);
  }
  return total;
}

double FixedFillerContiguityMinimum(int v, const OwnedCube<int>& counts) {
  double total = 0.0;
  for (int L = 0; L < counts.planeCount(); ++L) {
    for (int g = 0; g < counts.rowCount(); ++g) {
      const int* codes = counts[L][g];
      int64_t plots = 0;
      for (int t = 0; t < counts.colCount(); ++t) {
        const int64_t n = codes[t];
        if (t < v) {
          plots += n;
        } else {
          total += static_cast<double>(n * n);
        }
      }
      // With v = 14, groups of 13 and 15 real plots give q = 0, e = 13 and q = 1, e = 1, adding 13
      // and 4 + 13 = 17. As the divisor, v must not be 0.
      const int64_t q = plots / v, e = plots % v;
      total += static_cast<double>(e * (q + 1) * (q + 1) + (v - e) * q * q);
    }
  }
  return total;
}

}  // namespace orv
