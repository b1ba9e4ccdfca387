#pragma once
// Contiguous (latinized) column groups and nested treatment groups of a
// resolvable design, shared by the resolvable block and row-column searches.
//
// A replicate of b blocks (columns) falls into contiguous groups of c blocks
// (the last may be shorter); consecutive replicates form long groups of
// longSizes[L] replicates. Within long group L the plots of contiguous group
// g are joined into one column of codes, listed block by block, within a
// block replicate by replicate, within a replicate position by position.
// The contiguity criterion is the sum over long groups, contiguous groups
// and codes of the squared count of the code in the joined column.
//
// Treatment codes fall into nested groups of consecutive codes
// (nestedSizes); codes beyond them (the fillers of short blocks) belong to
// no group and carry FillerNestedGroup(), which the count services skip.
#include <string>
#include <vector>

#include "frame/records/design_parameters.h"
#include "frame/records/row_tables.h"

namespace orv {

// A request's long column groups (stacks), read only below their count (at
// least 1; one group holds all Replicates), or false with the reason: more
// than the table holds, or sizes that are not 1 to r each, r in all.
bool LongGroupSizesOf(const DesignParameters& p, std::vector<int>* sizes, std::string* reason);
// A request's nested group sizes, read only below their count (at least 1),
// or false with the reason when the count exceeds the table.
bool NestedGroupSizesOf(const DesignParameters& p, std::vector<int>* sizes, std::string* reason);

// Empty when the long groups are usable for r replicates: at least one, each
// of 1 to r replicates, r in all. Otherwise the reason.
std::string CheckLongGroupSizes(int r, const std::vector<int>& longSizes);

// The nested group of code t: the group whose run of consecutive codes
// holds t, or FillerNestedGroup(nestedSizes) beyond all groups.
int NestedGroupOf(int t, const std::vector<int>& nestedSizes);
inline int FillerNestedGroup(const std::vector<int>& nestedSizes) {
  return static_cast<int>(nestedSizes.size());
}

// Per plot [replicate][position][block] of an r x k x b design.
struct ReplicateGroupLayout {
  int k = 0, b = 0, r = 0, c = 1, ngroups = 0;
  std::vector<int> longSizes;
  OwnedCube<int> longGroup;        // PlotGroupTables[0]: long group of the replicate
  OwnedCube<int> joinedRow;        // PlotGroupTables[1]: row in the joined column
  OwnedCube<int> contiguousGroup;  // PlotGroupTables[2]: block / c
  OwnedCube<int> nestedCodes;      // NestedCodeLayout: nested group of the code
  // JoinedGroupLayout [long group][joined row][contiguous group]: the codes;
  // rows beyond a group's c x longSizes[L] x k (or its shorter last group)
  // are unused.
  OwnedCube<int> joined;
  // Blocks of each contiguous group: c, the last b mod c when that is not 0.
  std::vector<int> groupSizes;
};

// Builds the layout of design (r x k x b codes) for contiguous groups of c
// blocks (c >= 1) and the given long and nested groups. The long groups
// must pass CheckLongGroupSizes; false (nothing usable) otherwise or when an
// index would leave its table.
bool BuildReplicateGroupLayout(int k, int b, int r, int*** design, int c,
                               const std::vector<int>& longSizes,
                               const std::vector<int>& nestedSizes,
                               ReplicateGroupLayout* layout);

// The replicates of each long group in their places: long groups of
// consecutive replicates (stacks) with the given sizes.
std::vector<std::vector<int>> ConsecutiveReplicateGroups(const std::vector<int>& longSizes);

// The general form. Long group L holds the replicates members[L], replicate
// members[L][q] in place q, and every replicate belongs to exactly one
// group; the joined row of a plot is ((block mod c) m + q) k + position with
// m = members[L].size(). With transposed the design (r x b x k) is read as
// design[i][block][position]: the rows of a row-column design taken as the
// blocks of its column positions. The per-plot tables are indexed as the
// design is, [i][position][block] or, transposed, [i][block][position].
bool BuildReplicateGroupLayout(int k, int b, int r, int*** design, int c,
                               const std::vector<std::vector<int>>& members,
                               const std::vector<int>& nestedSizes,
                               ReplicateGroupLayout* layout, bool transposed);

// Writes code t at plot [rep][x][y] of the design (indexed as the design
// is) into the joined layout, after an interchange.
inline void SetJoinedCode(ReplicateGroupLayout& layout, int rep, int x, int y, int t) {
  layout.joined[layout.longGroup[rep][x][y]][layout.joinedRow[rep][x][y]]
               [layout.contiguousGroup[rep][x][y]] = t;
}

// The contiguity criterion of the layout over P codes (counts[L][g][code]
// filled), the sum of the squared counts.
double ContiguityCriterion(int P, ReplicateGroupLayout& layout, OwnedCube<int>* counts);

// The smallest contiguity criterion over P codes, k plots per block and b
// blocks in groups of c. Each code occurs m = longSizes[L] times in long
// group L; with G = b / c full groups and rem = b mod c blocks in the last,
// in integer arithmetic:
//   q1 = m c k / P,  q2 = m rem k / P,  m2 = m rem k mod P,  s = m - G q1 - q2,
//   (P - m2) [(G - s) q1^2 + s (q1 + 1)^2 + q2^2]
//     + m2 [(G - s + 1) q1^2 + (s - 1) (q1 + 1)^2 + (q2 + 1)^2]
// summed over the long groups: m2 codes fit q2 + 1 times into the last group,
// the others q2 times, and each code's remaining occurrences spread over the
// full groups as evenly as they can (q1 or q1 + 1 per group).
double ContiguityMinimum(int P, int k, int b, int c, const std::vector<int>& longSizes);

// The smallest contiguity criterion of a layout whose codes v and above (the
// fillers of short blocks) never move, from its counts[L][g][code]: the
// fillers' squared counts as they stand, and in every long and contiguous
// group the real plots it holds, n of them, spread over the v treatments as
// evenly as they can: n mod v treatments n / v + 1 times, the others n / v
// times. Each treatment occurs once in every replicate of a long group, and
// these spreads fit together (the extra occurrences, fewer than v in each
// group, dealt out in turn). Never below ContiguityMinimum over all P codes,
// and equal to it whenever the fillers stand as evenly as it assumes; above
// it when the short blocks of a long group crowd into one contiguous group.
double FixedFillerContiguityMinimum(int v, const OwnedCube<int>& counts);

}  // namespace orv
