/*
 * Checks the pieces a crossover design search is built from: counting formulas and balance bounds,
 * the generator that proposes exchanges of two cells, and the reader of a start design file.
 * Expected values are worked out by hand or rebuilt by brute force in the test, so each routine is
 * compared with an independent answer. Designs are tables of periods by subjects with 0-based
 * treatments; the first F periods are fixed and the later ones may change. A generator is
 * configured before it is asked for moves, and its random moves depend on the runtime seed.
 */
#include "crossover/crossover_search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "crossover/crossover_test_support.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

using crossovertest::Design;
using crossovertest::FromPeriods;

// The logarithm quotient is truncated, not rounded: for M = 6 it is 1.204 / 0.182, about 6.6, and
// the count is 6. The pair counts are c(c - 1)/2 for c free cells.
TEST(CrossoverSearchValues, PairsAndTrialCounts) {
  // n = (int)(ln 0.3 / ln(1 - 1/M)); M = 0 and 1 have no chain of their own.
  const std::pair<int64_t, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {6, 6}, {15, 17}, {66, 78}, {1000, 1203}};
  for (const auto& c : cases) EXPECT_EQ(c.second, CrossoverTrialCount(c.first)) << c.first;
  EXPECT_EQ(0, FreeCellPairs(3, 3, 6));            // every period fixed
  EXPECT_EQ(0, FreeCellPairs(3, 2, 1));            // one free cell
  EXPECT_EQ(153, FreeCellPairs(3, 0, 6));          // 18 cells
  EXPECT_EQ(int64_t(200000) * 199999 / 2, FreeCellPairs(20000, 0, 10));  // beyond an int
}

TEST(CrossoverSearchValues, LeastCountSquaresAndBalanceBounds) {
  EXPECT_EQ(12, LeastCountSquares(8, 6));   // 1,1,1,1,2,2
  EXPECT_EQ(5, LeastCountSquares(5, 6));
  EXPECT_EQ(12, LeastCountSquares(6, 3));   // 2,2,2
  EXPECT_EQ(0, LeastCountSquares(0, 0));
  // One fixed period "1 1 1 1 2 3" and the cyclic fill: replications 8, 5, 5.
  Design d = FromPeriods({{0, 0, 0, 0, 1, 2}, {0, 1, 2, 0, 1, 2}, {0, 1, 2, 0, 1, 2}});
  const BalanceBounds b = BalanceBoundsOf(3, 3, 6, 1, d.rows());
  // Spread evenly over six subjects, 8 replications give 12 and 5 give 5, so the bound is 12 + 5 +
  // 5.
  EXPECT_EQ(22, b.subject);
  // Fixed squares 16 + 1 + 1, then 4 of each treatment over two periods.
  EXPECT_EQ(18 + 3 * 8, b.period);
  const BalanceBounds free = BalanceBoundsOf(3, 3, 6, 0, crossovertest::Williams3().rows());
  EXPECT_EQ(18, free.subject);  // each treatment once in each subject
  // Six replications over three periods are 2, 2, 2, which makes 12 for each of the three
  // treatments.
  EXPECT_EQ(36, free.period);
}

TEST(CrossoverSearchValues, CountSquaresAfterSwapEqualsARecount) {
  std::vector<std::vector<int>> table = {{2, 0, 1}, {1, 1, 1}, {0, 3, 0}};
  std::vector<int*> rows;
  for (auto& r : table) rows.push_back(r.data());
  const auto before = table;
  // Each entry is row a, column x, row b, column y: a loses one x and gains one y, b the reverse.
  // The first turns rows {2, 0, 1} and {0, 3, 0} into {1, 1, 1} and {1, 2, 0}, so the sum falls
  // from 17 to 11. In the second a equals b, the changes cancel and the sum stays 17.
  const std::tuple<int, int, int, int> swaps[] = {{0, 0, 2, 1}, {1, 2, 1, 0}, {2, 1, 0, 2}};
  for (const auto& [a, x, b, y] : swaps) {
    auto after = table;
    after[a][x] -= 1, after[a][y] += 1, after[b][x] += 1, after[b][y] -= 1;
    double expected = 0.0;
    for (auto& r : after)
      for (int v : r) expected += v * v;
    // A sum of squares cannot be negative, so -1 left in place shows that no result was written.
    double out = -1.0;
    CountSquaresAfterSwap(3, 3, a, x, b, y, rows.data(), &out);
    EXPECT_EQ(expected, out);
    // The swap is to be evaluated without being made, so the counts must be as they were.
    EXPECT_EQ(before, table);
  }
}

// Every systematic step swaps two free cells with different treatments, a
// whole cycle visits each such pair (both orders) once, and within subjects
// both cells lie in one subject.
TEST(CrossoverMoveGenerator, SystematicWalkVisitsEveryPairOfFreeCells) {
  for (bool within : {false, true}) {
    SCOPED_TRACE(within);
    Design d = FromPeriods({{0, 1, 2}, {1, 2, 0}, {2, 2, 1}, {0, 0, 1}});
    const int F = 1;
    CrossoverMoveGenerator g;
    g.Configure(F, d.p, d.n, within);
    std::set<std::tuple<int, int, int, int>> expected, seen;
    // p2 starts at p1, so two cells of one period enter in both orders, while cells of different
    // periods enter once, earlier period first. This design gives 34 entries, or 7 within
    // subjects.
    for (int p1 = F; p1 < d.p; ++p1)
      for (int s1 = 0; s1 < d.n; ++s1)
        for (int p2 = p1; p2 < d.p; ++p2)
          for (int s2 = 0; s2 < d.n; ++s2)
            if (d.at(p1, s1) != d.at(p2, s2) && (!within || s1 == s2)) expected.insert({p1, s1, p2, s2});
    // The number of steps equals the number of expected pairs and the design stays unchanged, so a
    // single repeated pair would leave another one unseen and the sets would differ.
    for (size_t k = 0; k < expected.size(); ++k) {
      const PlotExchange m = g.GenerateCrossoverMove(d.rows(), true);
      EXPECT_GE(m.line1, F);
      EXPECT_NE(m.t1, m.t2);
      EXPECT_EQ(m.t1, d.at(m.line1, m.place1));
      EXPECT_EQ(m.t2, d.at(m.line2, m.place2));
      seen.insert({m.line1, m.place1, m.line2, m.place2});
    }
    EXPECT_EQ(expected, seen);
    // The walk starts over after a reset.
    g.ResetCrossoverSearchCounters();
    // A newly configured generator is the reference for the state that a reset must restore after
    // a full cycle.
    CrossoverMoveGenerator fresh;
    fresh.Configure(F, d.p, d.n, within);
    const PlotExchange a = g.GenerateCrossoverMove(d.rows(), true);
    const PlotExchange b = fresh.GenerateCrossoverMove(d.rows(), true);
    EXPECT_EQ(std::make_tuple(a.line1, a.place1, a.line2, a.place2),
              std::make_tuple(b.line1, b.place1, b.line2, b.place2));
  }
}

TEST(CrossoverMoveGenerator, RandomMovesFollowTheSeedAndStayInTheFreeCells) {
  // With two fixed periods, subject 2 holds treatment 1 in both free cells, so moves within
  // subjects have to come from the other two subjects.
  Design d = FromPeriods({{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 1, 1}});
  for (bool within : {false, true}) {
    std::vector<std::tuple<int, int, int, int>> runs[2];
    for (auto& run : runs) {
      // Seeding inside the loop gives both runs the same random stream; seeded once, the second
      // run would continue the first one's stream.
      Srand(99);
      CrossoverMoveGenerator g;
      g.Configure(2, d.p, d.n, within);
      for (int k = 0; k < 50; ++k) {
        const PlotExchange m = g.GenerateCrossoverMove(d.rows(), false);
        EXPECT_GE(std::min(m.line1, m.line2), 2);
        EXPECT_NE(m.t1, m.t2);
        if (within) {
          EXPECT_EQ(m.place1, m.place2);
        }
        run.push_back({m.line1, m.place1, m.line2, m.place2});
      }
    }
    EXPECT_EQ(runs[0], runs[1]);
  }
}

TEST(CrossoverMoveGenerator, NoMoveWithoutTwoDifferentFreeCells) {
  Design d = FromPeriods({{0, 1, 2}, {1, 1, 1}});
  CrossoverMoveGenerator g;
  g.Configure(1, 2, 3, false);
  EXPECT_FALSE(g.AnyMove(d.rows()));         // the free period holds one treatment
  // F equal to the number of periods is a valid setting that leaves no cell to move.
  g.Configure(2, 2, 3, false);
  EXPECT_FALSE(g.AnyMove(d.rows()));         // no free period
  g.Configure(0, 2, 3, false);
  EXPECT_TRUE(g.AnyMove(d.rows()));
  Design subjects = FromPeriods({{0, 1}, {0, 1}});
  g.Configure(0, 2, 2, true);
  EXPECT_FALSE(g.AnyMove(subjects.rows()));  // each subject constant
  // The same design has moves once cells of different subjects may be exchanged, so the answer
  // depends on the switch as well as on the cells.
  g.Configure(0, 2, 2, false);
  EXPECT_TRUE(g.AnyMove(subjects.rows()));
}

TEST(ReadStartDesign, FixedPeriodsAndTheFill) {
  struct Case {
    const char* name;
    const char* file;
    bool byReplication;
    std::vector<int> fill;
    std::vector<std::vector<int>> expected;  // 0-based
  };
  // In the last case the replications 6, 4, 8 include the fixed period, which uses two of each.
  // The remaining 4, 2, 6 are dealt out in treatment order, period by period.
  const Case cases[] = {
      {"1-based, cyclic fill", "1 1 1 1 2 3\n", false, {}, {{0, 0, 0, 0, 1, 2}, {0, 1, 2, 0, 1, 2}, {0, 1, 2, 0, 1, 2}}},
      {"a 0 makes it 0-based", "0 1 2 0 1 2", false, {}, {{0, 1, 2, 0, 1, 2}, {0, 1, 2, 0, 1, 2}, {0, 1, 2, 0, 1, 2}}},
      {"fill by replication", "1 2 3 1 2 3", true, {6, 4, 8}, {{0, 1, 2, 0, 1, 2}, {0, 0, 0, 0, 1, 1}, {2, 2, 2, 2, 2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    crossovertest::TemporaryFile file(c.file);
    Design d(3, 6);
    std::vector<int> fill = c.fill;
    // The list goes in as a bare pointer without a length, so it is padded with zeros, also where
    // the case gives no replications.
    fill.resize(200, 0);
    const StartDesignReading r = ReadStartDesign(file.path().c_str(), 3, 3, 6, 1, c.byReplication, fill.data(), d.rows());
    ASSERT_TRUE(r.ok) << r.warning;
    EXPECT_EQ(FromPeriods(c.expected).cells, d.cells);
  }
}

TEST(ReadStartDesign, RefusesWhatItCannotUse) {
  struct Case {
    const char* name;
    const char* file;  // null: no file
    bool byReplication;
    const char* warning;
  };
  const Case cases[] = {
      {"missing", nullptr, false, "Cannot open file /tmp/orv_no_such_start_design"},
      {"short", "1 2 3 1 2", false, "the 1 fixed periods of 6 subjects need 6 treatments, 5 were read"},
      {"not a number", "1 2 x 1 2 3", false, "line 1: 'x' in period 1 of subject 3 is not a treatment (1 to 3)"},
      {"a fraction", "1 2 3\n1 2.5 3", false, "line 2: '2.5' in period 1 of subject 5 is not a treatment (1 to 3)"},
      {"out of range", "1 2 3 1 2 4", false, "line 1: 4 in period 1 of subject 6 is not a treatment (1 to 3)"},
      {"negative", "0 1 2 0 1 -1", false, "-1 in period 1 of subject 6 is not a treatment (0 to 2)"},
      // Values beyond an int never wrap round to a treatment, nor to a 0
      // that would make the file count from 0.
      {"2^32 + 1", "1 2 3\n\n1 2 4294967297\n", false,
       "line 3: 4294967297 in period 1 of subject 6 is not a treatment (1 to 3)"},
      {"2^32", "1 2 3 4294967296 2 3", false, "line 1: 4294967296 in period 1 of subject 4 is not a treatment (1 to 3)"},
      {"2^64 + 1", "1 2 3 1 2 18446744073709551617", false,
       "18446744073709551617 in period 1 of subject 6 is not a treatment (1 to 3)"},
      {"not printable", "1 2 3 1 2 \x01", false, "a word that is not printable in period 1 of subject 6"},
      {"fill short", "1 2 3 1 2 3", true, "give 11 cells for the 12 free cells"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<crossovertest::TemporaryFile> file(c.file ? new crossovertest::TemporaryFile(c.file) : nullptr);
    const std::string path = file ? file->path() : "/tmp/orv_no_such_start_design";
    Design d(3, 6);
    std::vector<int> fill(200, 0);
    fill[0] = 6, fill[1] = 5, fill[2] = 6;  // less two of each: 4 + 3 + 4
    const StartDesignReading r = ReadStartDesign(path.c_str(), 3, 3, 6, 1, c.byReplication, fill.data(), d.rows());
    EXPECT_FALSE(r.ok);
    // Failing to open the file is reported apart from bad content, and both leave ok false.
    EXPECT_EQ(c.file == nullptr, r.openFailed);
    EXPECT_NE(std::string::npos, r.warning.find(c.warning)) << r.warning;
    EXPECT_EQ(std::vector<int>(18, 0), d.cells);  // D untouched
  }
}

}  // namespace
}  // namespace orv
