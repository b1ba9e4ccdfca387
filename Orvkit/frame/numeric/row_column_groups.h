#pragma once
// Contiguous groups of resolvable row-column designs: r replicates, each k
// rows by s columns, design[i][a][d].
//
// The field places the replicates in stacks (long column groups) of
// consecutive replicates, one above another, so the columns of a stack form
// long columns; the h-th replicates of all stacks form long row group h,
// side by side, so their rows form long rows. Columns fall into groups of
// ncc neighbours (the last s mod ncc when that is not 0), rows into groups
// of ncr. A contiguity criterion is the sum over the long groups, their
// line groups and the treatments of the squared count of the treatment in
// the group's strip; it is smallest when every strip holds the treatments as
// evenly as its plots allow.
//
// Strips, as the two joined layouts of frame/numeric/replicate_group_services.h:
//   column strip of stack g:        P_c = (m_g (d mod ncc) + p) k + a,
//     m_g the replicates of the stack, p the place of replicate i in it;
//   row strip of long row group h:  P_r = (n_h (a mod ncr) + q) s + d,
//     n_h the replicates of the group, q the place of replicate i in it.
// Each direction keeps the three-part index of every plot (its long group,
// its strip position, its line group) in longGroup, joinedRow and
// contiguousGroup, indexed [i][a][d] like the design.
//
// Typical use:
//   RowColumnGroupLayout layout;
//   BuildRowColumnGroupLayout(k, s, r, design, ncc, ncr, stacks, nested, &layout);
//   C = ContiguityCriterion(v, layout.columns, &columnCounts);
//   R = ContiguityCriterion(v, layout.rows, &rowCounts);
//   bounds: ColumnContiguityBound(v, k, s, ncc, stacks),
//           RowContiguityBound(v, k, s, ncr, LongRowGroupSizes(stacks)).
#include <vector>

#include "frame/numeric/replicate_group_services.h"

namespace orv {

// The replicates of each long row group, in their places: group h holds the
// h-th replicate of every stack that has more than h replicates, in stack
// order. Stacks (3, 2) give (0, 3), (1, 4), (2).
std::vector<std::vector<int>> LongRowGroups(const std::vector<int>& stackSizes);
// Their sizes: (3, 2) gives (2, 2, 1).
std::vector<int> LongRowGroupSizes(const std::vector<int>& stackSizes);
// The replicates ordered by long row group (group 0's, then group 1's, ...):
// (3, 2) gives 0, 3, 1, 4, 2; one stack gives 0 .. r - 1.
std::vector<int> BuildReplicateOrder(const std::vector<int>& stackSizes);

struct RowColumnGroupLayout {
  // Stacks, column groups of ncc; strips [stack][P_c][column group]. Its
  // nestedCodes is the nested layout (the nested group of every plot).
  ReplicateGroupLayout columns;
  // Long row groups, row groups of ncr; strips [long row group][P_r][row group].
  ReplicateGroupLayout rows;
  // The replicates of each long row group in their places.
  std::vector<std::vector<int>> longRowGroups;
};

// Builds both directions from the design. The stacks must pass
// CheckLongGroupSizes (false otherwise, or when ncc or ncr is below 1).
bool BuildRowColumnGroupLayout(int k, int s, int r, int*** design, int ncc, int ncr,
                               const std::vector<int>& stackSizes,
                               const std::vector<int>& nestedSizes,
                               RowColumnGroupLayout* layout);

// An exchange of the treatments of two plots (a1, d1) and (a2, d2) of
// replicate i, t1 going to plot 2 and t2 to plot 1, in both strip layouts
// and the nested layout.
void ExchangeRowColumnGroupPlots(RowColumnGroupLayout& layout, int i, int a1, int d1, int t1,
                                 int a2, int d2, int t2);

// The smallest column contiguity criterion: every treatment once in each
// of the m_g replicates of stack g, columns of k plots in groups of ncc.
double ColumnContiguityBound(int v, int k, int s, int ncc, const std::vector<int>& stackSizes);
// The smallest row contiguity criterion: the same with k and s exchanged,
// over the long row groups.
double RowContiguityBound(int v, int k, int s, int ncr, const std::vector<int>& longRowSizes);

}  // namespace orv
