/*
 * Treats a row-column design as two replicate group layouts over the same plots, one by columns
 * within stacks and one by rows across stacks. The stack sizes determine both groupings of
 * replicates, and the shared builder and minimum do the rest with the roles of rows and columns
 * exchanged. After building, each exchange must be applied to both layouts to keep them in step
 * with the design.
 */
#include "frame/numeric/row_column_groups.h"

#include <utility>

namespace orv {

std::vector<std::vector<int>> LongRowGroups(const std::vector<int>& stackSizes) {
  std::vector<std::vector<int>> groups;
  int first = 0;  // first replicate of the stack
  for (int m : stackSizes) {
    // Groups are added only when a stack is taller than those before it: stacks 1, 3, 2 give (0,
    // 1, 4), (2, 5), (3).
    if (static_cast<int>(groups.size()) < m) groups.resize(static_cast<size_t>(m));
    for (int h = 0; h < m; ++h) groups[h].push_back(first + h);
    first += m;
  }
  return groups;
}

std::vector<int> LongRowGroupSizes(const std::vector<int>& stackSizes) {
  std::vector<int> sizes;
  for (const std::vector<int>& group : LongRowGroups(stackSizes))
    sizes.push_back(static_cast<int>(group.size()));
  return sizes;
}

std::vector<int> BuildReplicateOrder(const std::vector<int>& stackSizes) {
  std::vector<int> order;
  for (const std::vector<int>& group : LongRowGroups(stackSizes))
    order.insert(order.end(), group.begin(), group.end());
  return order;
}

bool BuildRowColumnGroupLayout(int k, int s, int r, int*** design, int ncc, int ncr,
                               const std::vector<int>& stackSizes,
                               const std::vector<int>& nestedSizes,
                               RowColumnGroupLayout* layout) {
  if (!CheckLongGroupSizes(r, stackSizes).empty()) return false;
  layout->longRowGroups = LongRowGroups(stackSizes);
  // Columns: positions are the k rows, blocks the s columns. Rows: the
  // design read transposed, positions the s columns, blocks the k rows.
  return BuildReplicateGroupLayout(k, s, r, design, ncc, ConsecutiveReplicateGroups(stackSizes),
                                   nestedSizes, &layout->columns, false) &&
         BuildReplicateGroupLayout(s, k, r, design, ncr, layout->longRowGroups, {},
                                   &layout->rows, true);
}

void ExchangeRowColumnGroupPlots(RowColumnGroupLayout& layout, int i, int a1, int d1, int t1,
                                 int a2, int d2, int t2) {
  for (ReplicateGroupLayout* direction : {&layout.columns, &layout.rows}) {
    SetJoinedCode(*direction, i, a1, d1, t2);
    SetJoinedCode(*direction, i, a2, d2, t1);
  }
  // Only the column layout needs its nested codes swapped: the row layout was built without nested
  // groups, so its entries are all 0. The index tables depend on position alone and stay valid.
  int*** nested = layout.columns.nestedCodes.planes();
  std::swap(nested[i][a1][d1], nested[i][a2][d2]);
}

double ColumnContiguityBound(int v, int k, int s, int ncc, const std::vector<int>& stackSizes) {
  return ContiguityMinimum(v, k, s, ncc, stackSizes);
}

double RowContiguityBound(int v, int k, int s, int ncr, const std::vector<int>& longRowSizes) {
  // A row is a block of s plots here, and a replicate has k of them.
  return ContiguityMinimum(v, s, k, ncr, longRowSizes);
}

}  // namespace orv
