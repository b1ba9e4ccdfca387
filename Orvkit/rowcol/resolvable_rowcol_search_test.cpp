/*
 * Checks that the search's exchange-by-exchange bookkeeping agrees with a rebuild from the
 * finished design. Each case starts from a random layout, builds groups and strata, then draws 300
 * exchanges and applies about half of them. A second search given the same design serves as the
 * reference for tables and criteria. A separate test checks which group terms enter the
 * pre-search's value when one requirement is off.
 */
#include "rowcol/resolvable_rowcol_search.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "frame/numeric/count_services.h"
#include "platform/runtime_random.h"

namespace {

using orv::ResolvableRowColumnGroups;
using orv::ResolvableRowColumnSearch;
using orv::ResolvableRowColumnSizes;

// The sizes v and r are not stored but derived in SizesOf, so the nested sizes must add up to k s,
// as 5 + 7 = 12 does for k = 3, s = 4.
struct Case {
  int k, s;
  bool withinColumn;
  ResolvableRowColumnGroups groups;
};

// Leaves the three group weights at their defaults of 0.5, 0.5 and 10.
ResolvableRowColumnGroups AllGroups(int ncc, int ncr, std::vector<int> stacks, std::vector<int> nested) {
  ResolvableRowColumnGroups g;
  g.columns = g.rows = g.nested = true;
  g.ncc = ncc;
  g.ncr = ncr;
  g.stacks = std::move(stacks);
  g.nestedSizes = std::move(nested);
  return g;
}

ResolvableRowColumnSizes SizesOf(const Case& c) {
  ResolvableRowColumnSizes z;
  z.k = c.k;
  z.s = c.s;
  z.v = c.k * c.s;
  // The stacks partition the replicates, so {3, 2} means r = 5.
  z.r = std::accumulate(c.groups.stacks.begin(), c.groups.stacks.end(), 0);
  z.withinColumn = c.withinColumn;
  // All three weights are nonzero and differ, so a wrong value in any one stratum criterion shows
  // in the objective.
  z.WRC = 1.0;
  z.WC = 0.5;
  z.WR = 0.25;
  return z;
}

// Every count table, criterion, strip and stratum structure after a run of
// accepted exchanges equals what its builder makes from the current design.
void ExpectEqualsRebuilt(ResolvableRowColumnSearch& search, const Case& c) {
  const ResolvableRowColumnSizes z = search.sizes();
  ResolvableRowColumnSearch fresh(z, c.groups);
  // The design has to be copied before the builders run, since they read it.
  for (int i = 0; i < z.r; ++i)
    for (int a = 0; a < z.k; ++a)
      for (int d = 0; d < z.s; ++d) fresh.Design()[i][a][d] = search.Design()[i][a][d];
  ASSERT_TRUE(fresh.BuildGroups());
  fresh.BuildStrata();
  // Exact equality is asked although the searched criteria are sums of many deltas and the fresh
  // ones are counted once.
  EXPECT_EQ(search.ColumnCriterion(), fresh.ColumnCriterion());
  EXPECT_EQ(search.RowCriterion(), fresh.RowCriterion());
  EXPECT_EQ(search.NestedCriterion(), fresh.NestedCriterion());
  for (int j = 0; j < 3; ++j) EXPECT_EQ(search.Criteria()[j], fresh.Criteria()[j]);
  EXPECT_NEAR(search.Objective(), fresh.Objective(), 1e-9);
  const orv::RowColumnGroupLayout& mine = search.Layout();
  const orv::RowColumnGroupLayout& built = fresh.Layout();
  for (auto [m, b] : {std::pair{&mine.columns, &built.columns}, std::pair{&mine.rows, &built.rows}}) {
    for (int L = 0; L < static_cast<int>(m->longSizes.size()); ++L)
      for (int row = 0; row < m->joined.rowCount(); ++row)
        for (int g = 0; g < m->ngroups; ++g) ASSERT_EQ(m->joined[L][row][g], b->joined[L][row][g]);
  }
  for (int L = 0; L < static_cast<int>(c.groups.stacks.size()); ++L)
    for (int g = 0; g < mine.columns.ngroups; ++g)
      for (int t = 0; t < z.v; ++t) ASSERT_EQ(search.ColumnCounts()[L][g][t], fresh.ColumnCounts()[L][g][t]);
  for (int h = 0; h < static_cast<int>(mine.longRowGroups.size()); ++h)
    for (int g = 0; g < mine.rows.ngroups; ++g)
      for (int t = 0; t < z.v; ++t) ASSERT_EQ(search.RowCounts()[h][g][t], fresh.RowCounts()[h][g][t]);
  orv::StratumTables& s = search.Strata();
  orv::StratumTables& f = fresh.Strata();
  const int n = s.M.rowCount();
  // Only entries with y >= x are compared.
  for (int x = 0; x < n; ++x)
    for (int y = x; y < n; ++y) ASSERT_NEAR(s.M[x][y], f.M[x][y], 1e-12);
  // ObjectiveAfter works from this index, so a stale entry would spoil later proposals even if the
  // present criteria were right.
  for (int t = 0; t < z.v; ++t)
    for (int i = 0; i < z.r; ++i)
      for (int e = 0; e < 2; ++e) ASSERT_EQ(s.index[t][i][e], f.index[t][i][e]);
}

TEST(ResolvableRowColumnSearch, ExchangesKeepEveryTableAsItsBuilderMakesIt) {
  // The cases cover two stacks and one, group widths that do not divide the rows or columns (2
  // into k = 3, 2 into s = 5), and exchanges held within columns.
  const Case cases[] = {
      {3, 4, false, AllGroups(2, 2, {3, 2}, {5, 7})},
      {2, 5, false, AllGroups(2, 1, {2}, {4, 6})},
      {4, 3, true, AllGroups(2, 3, {1, 2}, {6, 6})},
  };
  // Seeded once for all cases: each continues the random stream of the one before, so changing or
  // reordering cases changes the later ones.
  orv::Srand(31);
  for (const Case& c : cases) {
    SCOPED_TRACE("k " + std::to_string(c.k) + " s " + std::to_string(c.s));
    ResolvableRowColumnSearch search(SizesOf(c), c.groups);
    const ResolvableRowColumnSizes z = search.sizes();
    ASSERT_TRUE(orv::RandomInitialLayout(z.v, z.k, z.s, z.r, search.Design()));
    ASSERT_TRUE(search.BuildGroups());
    search.BuildStrata();
    const double startColumns = search.ColumnCriterion();
    const double startC1 = search.Criteria()[1];
    for (int step = 0; step < 300; ++step) {
      // Steps 0, 3, 6 and so on are systematic, 100 of the 300, mixed with random draws that share
      // the same move.
      search.Draw(step % 3 == 0);
      const double objective = search.ObjectiveAfter();
      // Skipped proposals matter as much as applied ones: they must leave no trace in the tables.
      if (orv::Rand() % 2) {
        search.Apply();
        EXPECT_NEAR(search.Objective(), objective, 1e-9);
      }
    }
    ExpectEqualsRebuilt(search, c);
    // The rebuild cannot show a lost or doubled treatment, because it starts from the same design;
    // this count can.
    for (int i = 0; i < z.r; ++i) {
      std::vector<int> seen(z.v, 0);
      for (int a = 0; a < z.k; ++a)
        for (int d = 0; d < z.s; ++d) ++seen[search.Design()[i][a][d]];
      for (int n : seen) EXPECT_EQ(n, 1);
    }
    // Exchanges within a column never move a treatment to another column.
    if (c.withinColumn) {
      EXPECT_EQ(search.ColumnCriterion(), startColumns);
      EXPECT_EQ(search.Criteria()[1], startC1);
    }
  }
}

// The pre-search sees the group terms alone, each only when its
// requirement is on.
TEST(ResolvableRowColumnSearch, GroupValueWeighsTheCriteriaInUse) {
  Case c{3, 4, false, AllGroups(2, 2, {3}, {6, 6})};
  // Switched off after AllGroups, so the row weight is still 0.5 and only the flag keeps the row
  // term out.
  c.groups.rows = false;
  orv::Srand(4);
  ResolvableRowColumnSearch search(SizesOf(c), c.groups);
  ASSERT_TRUE(orv::RandomInitialLayout(12, 3, 4, 3, search.Design()));
  // BuildStrata is not needed here, as GroupValue reads only what BuildGroups sets.
  ASSERT_TRUE(search.BuildGroups());
  EXPECT_EQ(search.RowCriterion(), 0.0);
  EXPECT_EQ(search.RowBound(), orv::kNoContiguityBound);
  EXPECT_EQ(search.GroupValue(), 0.5 * search.ColumnCriterion() + 10.0 * search.NestedCriterion());
  EXPECT_EQ(search.ColumnBound(), orv::ColumnContiguityBound(12, 3, 4, 2, {3}));
}

}  // namespace
