#include "factorial/resolvable_factorial_rowcol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "factorial/factorial_search_test_support.h"
#include "frame/numeric/count_services.h"
#include "frame/numeric/matrix_services.h"
#include "frame/numeric/replicate_group_services.h"
#include "frame/records/row_tables.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

using Dense = std::vector<std::vector<double>>;

struct RowColumnSubject {
  RowColumnSubject(int rows, int cols, int r, bool stageTwo, uint32_t seed)
      : v(rows * cols), rows(rows), cols(cols), r(r), layout(r, rows, cols),
        moves(v, rows, cols, r, layout.planes(), stageTwo) {
    Srand(seed);
    RandomInitialLayout(v, rows, cols, r, layout.planes());
  }

  // C + J counted here: r I - T + (r / v) J + J, T the within-column pairs
  // over rows and the within-row pairs over cols (each cell with itself).
  Dense Information() const {
    Dense C(v, std::vector<double>(v, 1.0 + double(r) / v));
    for (int x = 0; x < v; ++x) C[x][x] += r;
    for (int i = 0; i < r; ++i) {
      for (int a = 0; a < rows; ++a)
        for (int d = 0; d < cols; ++d) {
          const int t = layout[i][a][d];
          for (int b = 0; b < rows; ++b) C[t][layout[i][b][d]] -= 1.0 / rows;
          for (int e = 0; e < cols; ++e) C[t][layout[i][a][e]] -= 1.0 / cols;
        }
    }
    return C;
  }
  bool GeneralisedInverse(Dense* G) const {
    *G = Information();
    return GeneralisedInverseOf(G);
  }
  // The multiset of every column of every replicate.
  std::vector<std::vector<int>> Columns() { return ColumnContents(layout.planes(), r, rows, cols); }

  int v, rows, cols, r;
  OwnedCube<int> layout;
  ResolvableFactorialRowColumnMoves moves;
};

TEST(ResolvableFactorialRowColumn, InformationMatrix) {
  RowColumnSubject s(3, 4, 2, false, 4);
  OwnedRows<double> C(12, 12);
  BuildResolvableRowColumnInformationMatrix(12, 3, 4, 2, C.rows(), s.layout.planes());
  const Dense expected = s.Information();
  for (int x = 0; x < 12; ++x)
    for (int y = 0; y < 12; ++y) EXPECT_NEAR(C[x][y], expected[x][y], 1e-12) << x << "," << y;
}

// Two cells of one column: only the row part, -1/(cols n) on the other
// treatments of row1, +1/(cols n) on those of row2, 0 elsewhere.
TEST(ResolvableFactorialRowColumn, SameColumnExchangeVector) {
  RowColumnSubject s(3, 4, 2, false, 7);
  const PlotExchange m{1, 0, 2, 2, 2};
  std::vector<double> z(12, 99.0);
  double n = 0.0;
  int t1 = -1, t2 = -1;
  ReplicateInterchangeVector(12, 3, 4, m, s.layout.planes(), &n, z.data(), &t1, &t2);
  EXPECT_EQ(t1, s.layout[1][0][2]);
  EXPECT_EQ(t2, s.layout[1][2][2]);
  // Three other cells in each of the two rows, each (1/4)^2, counted twice.
  EXPECT_NEAR(n, std::sqrt(2.0 * 6 / 16), 1e-15);
  EXPECT_EQ(z[t1], 0.5);
  EXPECT_EQ(z[t2], -0.5);
  for (int a = 0; a < 3; ++a)
    for (int d = 0; d < 4; ++d) {
      const int t = s.layout[1][a][d];
      if (t == t1 || t == t2) continue;
      const double expected = a == 0 ? -1.0 / (4 * n) : a == 2 ? 1.0 / (4 * n) : 0.0;
      EXPECT_NEAR(z[t], expected, 1e-15) << a << "," << d;
    }
}

// Accepted random and walked exchanges (any two cells, or within a column
// in a second stage): the Woodbury update equals the generalised inverse
// rebuilt from the layout; in a second stage no column changes.
TEST(ResolvableFactorialRowColumn, UpdatesEqualRebuilds) {
  struct Case {
    int rows, cols, r;
    bool stageTwo;
  };
  const Case cases[] = {{3, 4, 2, false}, {3, 3, 2, false}, {4, 3, 3, false},
                        {3, 4, 2, true},  {4, 4, 2, true},  {2, 6, 3, false}};
  for (const Case& t : cases) {
    SCOPED_TRACE(std::to_string(t.rows) + "x" + std::to_string(t.cols) + (t.stageTwo ? " two" : ""));
    int checked = 0;
    for (uint32_t seed = 1; seed < 20; ++seed) {
      RowColumnSubject s(t.rows, t.cols, t.r, t.stageTwo, seed);
      Dense G;
      if (!s.GeneralisedInverse(&G)) continue;
      const auto columns = s.Columns();
      OwnedRows<double> V(s.v, s.v), Vc(s.v, s.v);
      for (int x = 0; x < s.v; ++x)
        for (int y = 0; y < s.v; ++y) V[x][y] = G[x][y];
      for (int step = 0; step < 60; ++step) {
        s.moves.InterchangeTreatments(step % 3 == 0);
        if (!s.moves.EvaluateInterchange(V.rows(), Vc.rows())) continue;
        CopySquareMatrix(s.v, Vc.rows(), V.rows());
        s.moves.ApplyInterchange();
        ++checked;
        ASSERT_TRUE(s.GeneralisedInverse(&G));
        // Each update against the rebuild, then V from the rebuild again,
        // so a nearly disconnected design passed on the way does not carry
        // its rounding into the next comparison.
        for (int x = 0; x < s.v; ++x)
          for (int y = 0; y < s.v; ++y) {
            ASSERT_NEAR(V[x][y], G[x][y], 1e-9 * std::max(1.0, std::fabs(G[x][y])));
            V[x][y] = G[x][y];
          }
      }
      if (t.stageTwo) {
        EXPECT_EQ(s.Columns(), columns);
      }
    }
    EXPECT_GT(checked, 0);
  }
}

// With stageTwo every move, walked or drawn, keeps both cells in one
// column; the walk visits every pair of rows of every column of every
// replicate once per round.
TEST(ResolvableFactorialRowColumn, SecondStageMovesStayWithinColumns) {
  RowColumnSubject s(3, 4, 2, true, 3);
  s.moves.ResetCounters();
  std::map<std::vector<int>, int> seen;
  const int round = 2 * 4 * 3;  // r cols rows(rows - 1)/2
  for (int i = 0; i < round; ++i) {
    s.moves.InterchangeTreatments(true);
    const PlotExchange& m = s.moves.Move();
    EXPECT_EQ(m.place1, m.place2);
    EXPECT_LT(m.line1, m.line2);
    ++seen[{m.rep, m.place1, m.line1, m.line2}];
  }
  EXPECT_EQ(seen.size(), size_t(round));
  for (int i = 0; i < 200; ++i) {
    s.moves.InterchangeTreatments(false);
    EXPECT_EQ(s.moves.Move().place1, s.moves.Move().place2);
    EXPECT_NE(s.moves.Move().line1, s.moves.Move().line2);
  }
}

// The walk without stageTwo: from the descent's start, cells (1,0)-(2,0)
// first for three rows; it never proposes a cell against itself.
TEST(ResolvableFactorialRowColumn, WalkWithoutSecondStage) {
  RowColumnSubject s(3, 4, 2, false, 3);
  s.moves.StartDescentWalk();
  s.moves.InterchangeTreatments(true);
  const PlotExchange& m = s.moves.Move();
  EXPECT_EQ((std::vector<int>{m.rep, m.line1, m.place1, m.line2, m.place2}),
            (std::vector<int>{0, 1, 0, 2, 0}));
  for (int i = 0; i < 500; ++i) {
    s.moves.InterchangeTreatments(true);
    EXPECT_FALSE(m.line1 == m.line2 && m.place1 == m.place2);
  }
}

TEST(ResolvableFactorialRowColumn, ColumnBound) {
  // Two full column groups of 3 columns of 2 rows over 2 replicates: each
  // treatment once in each group.
  EXPECT_EQ(ContiguityMinimum(12, 2, 6, 3, {2}), 24.0);
}

}  // namespace
}  // namespace orv
