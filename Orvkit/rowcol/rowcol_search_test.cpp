#include "rowcol/rowcol_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "frame/numeric/count_services.h"
#include "frame/search/interchange_moves_conformance.h"
#include "frame/records/row_tables.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

using IntTable = OwnedRows<int>;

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
    ASSERT_TRUE(RandomPermutationLayout(z.v, z.p, z.c, start.rows()));
    RowColumnSearch search(z.v, z.p, z.c, r, z.within, groups, nGroups, 10.0);
    search.Start(start.rows());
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
      ColumnRepeatCount(z.v, z.p, z.c, search.Layout(), counts.rows());
      ColumnRepeatCount(z.v, z.p, z.c, start.rows(), startCounts.rows());
      EXPECT_TRUE(counts == startCounts);
    }
  }
}

// The moves of the search as the shared skeleton sees them, on small
// layouts: any two plots, within columns, with nested groups.
struct RowColumnSubject {
  struct Case {
    int v, p, c;
    bool within;
    std::vector<int> groups;
  };
  static std::vector<Case> Cases() {
    return {{7, 3, 7, false, {}}, {6, 4, 3, true, {}}, {3, 2, 3, false, {}},
            {6, 4, 3, false, {2, 4}}, {4, 4, 2, true, {1, 3}}};
  }
  explicit RowColumnSubject(const Case& z)
      : z_(z),
        search_(z.v, z.p, z.c, z.p * z.c / z.v, z.within, z.groups.empty() ? nullptr : z_.groups.data(),
                static_cast<int>(z.groups.size()), 10.0),
        moves_(search_, recorded_, [](double) {}) {
    IntTable start(z.p, z.c);
    RandomPermutationLayout(z.v, z.p, z.c, start.rows());
    search_.Start(start.rows());
  }
  InterchangeMoves& Moves() { return moves_; }
  // The walk's moves: plot pairs (r1 <= r2, any c1, c2; within a column
  // r1 < r2, c1 = c2) holding different treatments.
  int64_t MoveCount() const {
    int** a = search_.Layout();
    int64_t n = 0;
    for (int r1 = 0; r1 < z_.p; ++r1)
      for (int r2 = r1; r2 < z_.p; ++r2)
        for (int c1 = 0; c1 < z_.c; ++c1)
          for (int c2 = 0; c2 < z_.c; ++c2) {
            if (z_.within && (c1 != c2 || r1 == r2)) continue;
            if (a[r1][c1] != a[r2][c2]) ++n;
          }
    return n;
  }
  std::tuple<int, int, int, int> LastMove() const {
    const PlotExchange& m = search_.LastMove();
    return {m.line1, m.place1, m.line2, m.place2};
  }
  std::vector<int> Layout() const {
    std::vector<int> all;
    for (int i = 0; i < z_.p; ++i) all.insert(all.end(), search_.Layout()[i], search_.Layout()[i] + z_.c);
    for (int x = 0; x < z_.v; ++x) {
      all.insert(all.end(), search_.RowConcurrences()[x], search_.RowConcurrences()[x] + z_.v);
      all.insert(all.end(), search_.ColumnConcurrences()[x], search_.ColumnConcurrences()[x] + z_.v);
    }
    return all;
  }
  double KeptCriterion() const { return search_.Value(); }
  double RecomputedCriterion() const {
    RowColumnSearch fresh(z_.v, z_.p, z_.c, z_.p * z_.c / z_.v, z_.within,
                          z_.groups.empty() ? nullptr : z_.groups.data(),
                          static_cast<int>(z_.groups.size()), 10.0);
    fresh.Start(search_.Layout());
    return fresh.Value();
  }
  static constexpr double kTolerance = 1e-9;  // scaled concurrences are fractions

 private:
  Case z_;
  double recorded_ = 0.0;
  RowColumnSearch search_;
  RowColumnMoves moves_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(RowColumn, InterchangeMovesConformance, RowColumnSubject);

// The two v x v concurrence tables are filled with the poll, two slices
// each for 300 treatments, and the row concurrences of the start (rows of
// 300) are formed with it: a stop at any question leaves the search unbuilt
// or unstarted; an unstopped poll gives the start an unpolled search has.
TEST(RowColumnSearch, TablesAndStartStopAtAnyQuestion) {
  const int v = 300, p = 2, c = 300, r = 2;
  IntTable layout(p, c);
  for (int j = 0; j < c; ++j) {
    layout[0][j] = j;
    layout[1][j] = (j + 1) % v;
  }
  RowColumnSearch plain(v, p, c, r, true, nullptr, 1, 10.0);
  ASSERT_TRUE(plain.Built());
  ASSERT_TRUE(plain.Start(layout.rows()));
  WorkPoll counting([] { return true; }, 1);
  RowColumnSearch polled(v, p, c, r, true, nullptr, 1, 10.0, &counting);
  ASSERT_TRUE(polled.Built());
  EXPECT_EQ(counting.Polls(), 4);
  ASSERT_TRUE(polled.Start(layout.rows(), &counting));
  const int64_t questions = counting.Polls();
  EXPECT_EQ(questions, 4 + p * c);  // a question per position of each row
  EXPECT_EQ(polled.Value(), plain.Value());
  for (int64_t stopAt = 1; stopAt <= questions; stopAt += stopAt < 8 ? 1 : 97) {
    SCOPED_TRACE(stopAt);
    int64_t asked = 0;
    WorkPoll stopping([&] { return ++asked < stopAt; }, 1);
    RowColumnSearch stopped(v, p, c, r, true, nullptr, 1, 10.0, &stopping);
    EXPECT_EQ(stopped.Built(), stopAt > 4);
    if (stopped.Built()) {
      EXPECT_FALSE(stopped.Start(layout.rows(), &stopping));
    }
    EXPECT_EQ(asked, stopAt);
  }
}

}  // namespace
}  // namespace orv
