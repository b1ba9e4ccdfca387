#include "rowcol/spatial_rowcol_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/search/interchange_moves_conformance.h"
#include "frame/numeric/spatial_test_support.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

using spatialtest::Dense;

Dense ColumnModel(const SpatialPlotWeights& w) {
  Dense mc(w.Columns(), std::vector<double>(w.Columns()));
  for (int j = 0; j < w.Columns(); ++j)
    for (int j2 = 0; j2 < w.Columns(); ++j2) mc[j][j2] = w.Column(j, j2);
  return mc;
}

SpatialRowColumnSearch RandomSearch(SpatialRowColumnSizes sizes, int type, double rho) {
  SpatialPlotWeights w = SpatialPlotWeights::RowsByColumns(type, rho, sizes.k, sizes.s);
  OwnedCube<int> layout = spatialtest::RandomConnectedLayout(
      sizes.k, sizes.s, sizes.R, spatialtest::Model(type, sizes.k, rho), ColumnModel(w));
  SpatialRowColumnSearch search(sizes, std::move(w));
  for (int q = 0; q < sizes.R; ++q)
    for (int i = 0; i < sizes.k; ++i)
      for (int j = 0; j < sizes.s; ++j) search.Layout()[q][i][j] = layout[q][i][j];
  bool outOfMemory = false;
  EXPECT_TRUE(search.Start(&outOfMemory));
  return search;
}

SpatialRowColumnSizes Sizes(int k, int s, int R) {
  SpatialRowColumnSizes sizes;
  sizes.v = k * s;
  sizes.k = k;
  sizes.s = s;
  sizes.R = R;
  sizes.r = R;
  return sizes;
}

// The sorted treatments of every row and every column of every replicate.
std::vector<std::vector<int>> Lines(const OwnedCube<int>& layout) {
  std::vector<std::vector<int>> lines;
  for (int q = 0; q < layout.planeCount(); ++q) {
    for (int i = 0; i < layout.rowCount(); ++i) {
      std::vector<int> row(layout[q][i], layout[q][i] + layout.colCount());
      std::sort(row.begin(), row.end());
      lines.push_back(row);
    }
    for (int j = 0; j < layout.colCount(); ++j) {
      std::vector<int> column;
      for (int i = 0; i < layout.rowCount(); ++i) column.push_back(layout[q][i][j]);
      std::sort(column.begin(), column.end());
      lines.push_back(column);
    }
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

struct HandOn {
  bool operator()(double) const { return true; }
};

// The spatial row-column search as the shared conformance test drives it:
// whole-row and whole-column exchanges within replicates.
class SpatialRowColumnSubject {
 public:
  struct Case {
    int k, s, R, type;
    double rho;
  };
  // Rows of 2 and 3 positions, columns of 3 and 4, every model.
  static std::vector<Case> Cases() {
    return {{2, 3, 2, 2, 0.5}, {3, 3, 2, 0, 0.5}, {3, 4, 2, 1, 0.5}, {4, 3, 2, 3, 0.4}};
  }
  static constexpr double kTolerance = 1e-9;

  explicit SpatialRowColumnSubject(const Case& c)
      : search_(RandomSearch(Sizes(c.k, c.s, c.R), c.type, c.rho)), moves_(search_, HandOn{}) {}
  InterchangeMoves& Moves() { return moves_; }
  int64_t MoveCount() const { return search_.MoveCount(); }
  LineMove LastMove() const { return search_.LastMove(); }
  OwnedCube<int> Layout() const { return search_.LayoutTable(); }
  double KeptCriterion() const { return search_.Value(); }
  double RecomputedCriterion() const {
    SpatialRowColumnSearch fresh = search_;
    bool outOfMemory = false;
    EXPECT_TRUE(fresh.Start(&outOfMemory));
    return fresh.Value();
  }

 private:
  SpatialRowColumnSearch search_;
  SpatialRowColumnMoves<HandOn> moves_;
};

// After any accepted and rejected line moves A is the inverse of the rebuilt
// C + J, the value r (tr A - 1/v), and every row and column keeps its
// treatments; with and without contiguous groups, every model.
TEST(SpatialRowColumnSearch, MovesKeepTheInverseExactAndTheLines) {
  struct Case {
    int k, s, R, type;
    bool contiguous;
  };
  const Case cases[] = {{3, 4, 2, 0, false}, {4, 3, 3, 1, false}, {3, 3, 3, 2, false},
                        {4, 4, 5, 3, true}};
  Srand(13);
  for (const Case& c : cases) {
    SCOPED_TRACE("k=" + std::to_string(c.k) + " type " + std::to_string(c.type));
    SpatialRowColumnSizes sizes = Sizes(c.k, c.s, c.R);
    if (c.contiguous) {
      sizes.contiguousRows = sizes.contiguousColumns = true;
      sizes.cr = 2;
      sizes.cc = 3;
      sizes.longColumnGroups = {3, 2};
    }
    SpatialRowColumnSearch search = RandomSearch(sizes, c.type, 0.5);
    const auto lines = Lines(search.LayoutTable());
    int accepted = 0;
    for (int t = 0; t < 80; ++t) {
      double value = 0.0;
      if (!search.Propose(t % 3 == 0, &value)) continue;
      if (t % 2 == 0) {
        search.Reject();
      } else {
        search.Accept();
        ++accepted;
      }
    }
    EXPECT_GT(accepted, 10);
    EXPECT_EQ(Lines(search.LayoutTable()), lines);
    SpatialRowColumnSearch fresh = search;
    bool outOfMemory = false;
    ASSERT_TRUE(fresh.Start(&outOfMemory));
    for (int x = 0; x < sizes.v; ++x)
      for (int y = 0; y < sizes.v; ++y)
        ASSERT_NEAR(search.Inverse()[x][y], fresh.Inverse()[x][y], 1e-9);
    EXPECT_NEAR(search.Value(), fresh.Value(), 1e-9);
    EXPECT_NEAR(search.Efficiency(),
                spatialtest::Efficiency(sizes.v, sizes.r, search.LayoutTable(),
                                        spatialtest::Model(c.type, c.k, 0.5),
                                        spatialtest::Model(c.type, c.s, 0.5)),
                1e-9);
  }
}

// With contiguous rows a row move exchanges the same rows in every
// replicate of one long row group (stacks 3 and 2: long row groups
// (0, 3), (1, 4), (2)); rows of contiguous groups of unequal size (rows in
// pairs of 5: {0, 1}, {2, 3}, {4}) are never exchanged; equal groups are
// exchanged whole.
TEST(SpatialRowColumnSearch, ContiguousRowMovesFollowTheLongRowGroups) {
  SpatialRowColumnSizes sizes = Sizes(5, 4, 5);
  sizes.contiguousRows = true;
  sizes.cr = 2;
  sizes.longColumnGroups = {3, 2};
  Srand(3);
  SpatialRowColumnSearch search = RandomSearch(sizes, 1, 0.5);
  EXPECT_EQ(search.Lines(0), 3);
  EXPECT_EQ(search.Lines(1), 5);

  LineSwapRanges within = search.RangesOf(LineMove{0, 0, 0, 1});
  EXPECT_EQ(within.replicates, (std::vector<int>{0, 3}));
  EXPECT_EQ(within.first, std::vector<int>{0});
  EXPECT_EQ(within.second, std::vector<int>{1});
  LineSwapRanges whole = search.RangesOf(LineMove{0, 1, 1, 2});
  EXPECT_EQ(whole.replicates, (std::vector<int>{1, 4}));
  EXPECT_EQ(whole.first, (std::vector<int>{0, 1}));
  EXPECT_EQ(whole.second, (std::vector<int>{2, 3}));
  EXPECT_TRUE(search.RangesOf(LineMove{0, 2, 1, 4}).replicates.empty());
  // Columns without contiguity: one replicate, single lines.
  LineSwapRanges column = search.RangesOf(LineMove{1, 4, 0, 3});
  EXPECT_EQ(column.replicates, std::vector<int>{4});
}

TEST(SpatialRowColumnSearch, ConcurrenceTableSize) {
  // Own rule: 50 + ((k - 1) r) / (v - 1), at most 100.
  EXPECT_EQ(SpatialRowColumnConcurrenceTableSize(25, 5, 5, 3, 0), 50);
  EXPECT_EQ(SpatialRowColumnConcurrenceTableSize(9, 3, 3, 100, 0), 75);
  EXPECT_EQ(SpatialRowColumnConcurrenceTableSize(4, 2, 2, 1000, 0), 100);
  // The row-column stage's larger value is kept, at most 200.
  EXPECT_EQ(SpatialRowColumnConcurrenceTableSize(25, 5, 5, 3, 150), 150);
  EXPECT_EQ(SpatialRowColumnConcurrenceTableSize(25, 5, 5, 3, 300), 200);
}

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(SpatialRowColumn, InterchangeMovesConformance, SpatialRowColumnSubject);
}  // namespace orv
