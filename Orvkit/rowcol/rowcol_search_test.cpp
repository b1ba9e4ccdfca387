#include "rowcol/rowcol_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frame/count_services.h"
#include "frame/row_pointer_table.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

using IntTable = RowPointerTable<int>;

// Proposed, accepted and rejected moves keep the objective, the nested value
// and the concurrences equal to a search started afresh on the layout; a
// within-column search never changes a column's treatments.
TEST(RowColumnSearch, MovesEqualFreshStarts) {
  struct Case {
    int v, p, c;
    bool within;
    std::vector<int> groups;  // nested group sizes; empty: none
  };
  const Case cases[] = {
      {7, 3, 7, false, {}},
      {6, 4, 3, true, {}},
      {6, 4, 3, false, {2, 4}},
      {9, 3, 6, true, {3, 3, 3}},
  };
  for (const Case& z : cases) {
    SCOPED_TRACE(std::to_string(z.v) + "," + std::to_string(z.p) + "," + std::to_string(z.c) +
                 (z.within ? " within" : ""));
    const int r = z.p * z.c / z.v;
    const int* groups = z.groups.empty() ? nullptr : z.groups.data();
    const int nGroups = static_cast<int>(z.groups.size());
    Srand(21);
    IntTable start(z.p, z.c);
    ASSERT_TRUE(RandomPermutationLayout(z.v, z.p, z.c, start.get()));
    RowColumnSearch search(z.v, z.p, z.c, r, z.within, groups, nGroups, 10.0);
    search.Start(start.get());
    double value = search.Value();
    for (int move = 0; move < 400; ++move) {
      const double proposed = search.Propose(move % 3 == 0);
      if (move % 2) {
        search.Accept();
        value = proposed;
      } else {
        search.Reject();
      }
      RowColumnSearch fresh(z.v, z.p, z.c, r, z.within, groups, nGroups, 10.0);
      fresh.Start(search.Layout());
      ASSERT_NEAR(search.Value(), value, 1e-9 * std::fabs(value));
      ASSERT_NEAR(fresh.Value(), value, 1e-9 * std::fabs(value)) << "move " << move;
      ASSERT_EQ(fresh.NestedValue(), search.NestedValue()) << "move " << move;
      for (int x = 0; x < z.v; ++x)
        for (int y = 0; y < z.v; ++y) {
          ASSERT_EQ(fresh.RowConcurrences()[x][y], search.RowConcurrences()[x][y]);
          ASSERT_EQ(fresh.ColumnConcurrences()[x][y], search.ColumnConcurrences()[x][y]);
        }
    }
    if (z.within) {
      IntTable counts(z.c, z.v), startCounts(z.c, z.v);
      ColumnRepeatCount(z.v, z.p, z.c, search.Layout(), counts.get());
      ColumnRepeatCount(z.v, z.p, z.c, start.get(), startCounts.get());
      EXPECT_TRUE(counts == startCounts);
    }
  }
}

}  // namespace
}  // namespace orv
