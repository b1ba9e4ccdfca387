#include "factorial/nonres_factorial_rowcol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "frame/numeric/block_design_test_support.h"
#include "factorial/factorial_search_test_support.h"
#include "frame/numeric/count_services.h"
#include "frame/search/interchange_moves_conformance.h"
#include "frame/search/interchange_search.h"
#include "platform/runtime_random.h"
#include "rowcol/rowcol_design.h"

namespace orv {
namespace {

OwnedRows<int> RandomRowColumn(int v, int rows, int cols) {
  OwnedRows<int> layout(rows, cols);
  RandomPermutationLayout(v, rows, cols, layout.rows());
  return layout;
}

TEST(FactorialRowColumn, SizesOfTheSearch) {
  EXPECT_EQ(PlotPairCount(3, 4), 66);
  EXPECT_EQ(AnnealingTrialCount(0.8, PlotPairCount(3, 4)), 105);
  EXPECT_EQ(PlotPairCount(50000, 2), int64_t(4999950000));  // beyond 32 bits
}

TEST(FactorialRowColumn, InformationMatrixMatchesTheFormula) {
  Srand(3);
  struct Case { int v, rows, cols; };
  for (const Case c : {Case{6, 3, 4}, Case{4, 2, 4}, Case{4, 4, 2}, Case{12, 4, 6}}) {
    const int r = c.rows * c.cols / c.v;
    OwnedRows<int> layout = RandomRowColumn(c.v, c.rows, c.cols);
    OwnedRows<double> C(c.v, c.v);
    BuildRowColumnInformationMatrix(c.v, c.rows, c.cols, r, C.rows(), layout.rows());
    const DenseMatrix expected = AugmentedInformation(c.v, c.rows, c.cols, r, false, layout.rows());
    for (int s = 0; s < c.v; ++s)
      for (int t = 0; t < c.v; ++t) EXPECT_NEAR(C[s][t], expected[s][t], 1e-12);
  }
}

// The update vectors describe the change of C exactly: C_after - C_before =
// -a0 u0 u0' - a1 u1 u1', for exchanges anywhere, in one row and in one
// column; one row uses only the column part, one column only the row part.
TEST(FactorialRowColumn, ChangeVectorsGiveTheChangeOfC) {
  Srand(11);
  const int v = 6, rows = 3, cols = 4, r = 2;
  OwnedRows<int> layout = RandomRowColumn(v, rows, cols);
  OwnedRows<double> Xr(v, rows), Xc(v, cols), U(v, 2);
  std::vector<double> gc(v), gr(v);
  int tested = 0, sameRow = 0, sameColumn = 0;
  for (int trial = 0; trial < 400; ++trial) {
    PlotExchange m;
    InterchangeRowColumnCells(false, rows, cols, layout.rows(), false, &m);
    BuildRowColumnIncidence(v, rows, cols, layout.rows(), Xr.rows(), Xc.rows());
    const DenseMatrix before = AugmentedInformation(v, rows, cols, r, false, layout.rows());
    double a[2];
    int t1, t2, count;
    RowColumnInterchangeVector(v, rows, cols, m, layout.rows(), a, U.rows(), gc.data(), gr.data(),
                               &t1, &t2, Xr.rows(), Xc.rows(), &count);
    EXPECT_EQ(t1, m.t1);
    EXPECT_EQ(t2, m.t2);
    if (m.line1 == m.line2) {
      ++sameRow;
      for (double g : gr) EXPECT_EQ(g, 0.0);
    }
    if (m.place1 == m.place2) {
      ++sameColumn;
      for (double g : gc) EXPECT_EQ(g, 0.0);
    }
    ApplyRowColumnInterchange(m, layout.rows(), Xr.rows(), Xc.rows());
    const DenseMatrix after = AugmentedInformation(v, rows, cols, r, false, layout.rows());
    for (int s = 0; s < v; ++s)
      for (int t = 0; t < v; ++t) {
        double change = 0.0;
        for (int c = 0; c < 2; ++c) {
          const bool formed = std::fabs(a[c]) > 1e-7;
          if (formed) change -= a[c] * U[s][c] * U[t][c];
        }
        ASSERT_NEAR(after[s][t] - before[s][t], change, 1e-12) << trial;
      }
    ++tested;
  }
  EXPECT_GT(sameRow, 10);
  EXPECT_GT(sameColumn, 10);
}

// A second stage exchanges only within a column: every column keeps its
// treatments, systematic and random moves alike; a column holding one
// treatment only is never chosen.
TEST(FactorialRowColumn, SecondStageKeepsEveryColumn) {
  Srand(2);
  const int v = 4, rows = 2, cols = 4;
  // Column 0 holds one treatment twice (a block {0, 0}).
  OwnedRows<int> layout{{0, 1, 2, 3}, {0, 2, 3, 1}};
  OwnedRows<double> Xr(v, rows), Xc(v, cols);
  BuildRowColumnIncidence(v, rows, cols, layout.rows(), Xr.rows(), Xc.rows());
  auto columns = [&] {
    std::vector<std::multiset<int>> sets(cols);
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) sets[j].insert(layout[i][j]);
    return sets;
  };
  const auto start = columns();
  PlotExchange m;
  for (int trial = 0; trial < 200; ++trial) {
    InterchangeRowColumnCells(true, rows, cols, layout.rows(), trial % 2 == 0, &m);
    EXPECT_EQ(m.place1, m.place2);
    EXPECT_NE(m.place1, 0);
    ApplyRowColumnInterchange(m, layout.rows(), Xr.rows(), Xc.rows());
    EXPECT_EQ(columns(), start);
  }
  // Nothing to exchange in any column: every proposal is refused, never a
  // hang.
  OwnedRows<int> flat{{0, 1}, {0, 1}};
  FactorialRowColumnMoves moves(2, 2, 2, 2, flat.rows(), true);
  OwnedRows<double> C(2, 2), Mc(2, 2);
  moves.BuildInformation(C.rows());
  EXPECT_FALSE(moves.RandomInterchange());
  moves.InterchangeTreatments(false);
  EXPECT_FALSE(moves.EvaluateInterchange(C.rows(), Mc.rows()));
  moves.InterchangeTreatments(true);
  EXPECT_FALSE(moves.EvaluateInterchange(C.rows(), Mc.rows()));
}

// The conformance subject: a connected random row-column layout with the
// factorial loop's kept score.
struct RowColumnCase {
  std::vector<int> levels;
  int rows, cols;
  bool stageTwo;
};

struct RowColumnSubject : FactorialSubjectBase {
  using Case = RowColumnCase;
  static std::vector<Case> Cases() {
    return {{{2, 2}, 2, 4, false}, {{2, 3}, 3, 4, false}, {{2, 3}, 4, 3, true},
            {{2, 2, 2}, 4, 4, false}};
  }
  explicit RowColumnSubject(const Case& c)
      : FactorialSubjectBase(c.levels, c.rows, c.cols, false),
        stageTwo(c.stageTwo),
        ops(v, c.rows, c.cols, r, layout.rows(), c.stageTwo) {
    Start(ops, c.stageTwo);
  }
  // The walk's pairs: columns c1 <= c2 (c1 = c2 in a second stage), rows
  // r1 <= r2 (r1 < r2 within one column).
  int64_t MoveCount() const {
    return CountValid([this](auto visit) {
      for (int c1 = 0; c1 < cols_; ++c1)
        for (int c2 = c1; c2 < (stageTwo ? c1 + 1 : cols_); ++c2)
          for (int r1 = 0; r1 < rows_; ++r1)
            for (int r2 = r1 + (c1 == c2 ? 1 : 0); r2 < rows_; ++r2) visit(r1, c1, r2, c2);
    });
  }
  std::tuple<int, int, int, int> LastMove() const {
    const PlotExchange& m = ops.Move();
    return {m.line1, m.place1, m.line2, m.place2};
  }
  bool stageTwo;
  FactorialRowColumnMoves ops;
};

INSTANTIATE_TYPED_TEST_SUITE_P(FactorialRowColumn, InterchangeMovesConformance, RowColumnSubject);

}  // namespace
}  // namespace orv
