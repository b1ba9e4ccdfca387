#include "rowcol/spatial_rowcol_run_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/state/shared_globals.h"
#include "blocks/spatial_run_test_support.h"
#include "frame/numeric/spatial_test_support.h"
#include "platform/runtime_random.h"
#include "rowcol/resolvable_rowcol_run_dialog.h"
#include "rowcol/resolvable_rowcol_run_test_support.h"
#include "rowcol/rowcol_test_support.h"

namespace orv {
namespace {

using designtest::Lines;

// The rows and the columns of every replicate of a design.
Lines RowsOf(const OwnedCube<int>& d) {
  Lines rows;
  for (int q = 0; q < d.planeCount(); ++q)
    for (int i = 0; i < d.rowCount(); ++i) rows.emplace_back(d[q][i], d[q][i] + d.colCount());
  return rows;
}
Lines ColumnsOf(const OwnedCube<int>& d) {
  Lines columns;
  for (int q = 0; q < d.planeCount(); ++q)
    for (int j = 0; j < d.colCount(); ++j) {
      columns.emplace_back();
      for (int i = 0; i < d.rowCount(); ++i) columns.back().push_back(d[q][i][j]);
    }
  return columns;
}

// What the lines of each replicate hold, whatever their order: each line's
// treatments sorted, then the lines sorted within each replicate's run of
// `perReplicate` lines.
Lines Contents(Lines lines, int perReplicate) {
  for (auto& line : lines) std::sort(line.begin(), line.end());
  for (auto q = lines.begin(); q != lines.end(); q += perReplicate) std::sort(q, q + perReplicate);
  return lines;
}

// The row-column stage, then the spatial stage on the design it left.
class SpatialRowColumnRun : public spatialtest::SpatialRunTest {
 protected:
  CRESSPATIALROWCOLRunDialog& Run(const DesignParameters& p) {
    RunStage<CRESCONTROWCOLRunDialog>(p, 1, 0.01);
    EXPECT_TRUE(windows_.back()->m_bDesignFound);
    stage1_ = spatialtest::HeldOutputDesign();
    for (int j = 0; j < 3; ++j) {
      efficiencies_[j] = g_DesignResults.EfficiencyFactors[j];
      bounds_[j] = g_DesignResults.UpperBounds[j];
      criteria_[j] = g_DesignResults.StratumCriteria[j];
    }
    tableSize_ = g_ConcurrenceTableSize;
    return RunStage<CRESSPATIALROWCOLRunDialog>(p, 2, 0.01);
  }

  OwnedCube<int> stage1_;
  double efficiencies_[3] = {}, bounds_[3] = {}, criteria_[3] = {};
  int tableSize_ = 0;
};

DesignParameters Request(int k, int s, int r, int type, double rho) {
  DesignParameters p = designtest::ResolvableRowColumnRequest(k * s, k, s, r);
  spatialtest::SetSpatialModel(p, type, rho);
  return p;
}

// What a statistician checks after the spatial stage: every row and every
// column keeps its treatments, so the row-column stage's stratum criteria
// and its row-column, column and row efficiency factors stay exactly as that
// stage left them, and equal those counted afresh from the delivered
// design; the spatial efficiency factor under rows (x) columns is the one
// recomputed from the delivered design, at most its bound and at least the
// start's.
TEST_F(SpatialRowColumnRun, KeepsEveryLineAndTheStageOneStrata) {
  struct Case {
    int k, s, r, type;
    double rho;
    bool latinizedColumns;
  };
  const Case cases[] = {{3, 4, 3, 0, 0.5, false}, {4, 4, 2, 1, 0.5, false},
                        {3, 4, 3, 2, 0.5, false}, {4, 5, 2, 3, 0.5, false},
                        {3, 4, 3, 3, 0.3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.k) + "x" + std::to_string(c.s) + " r " + std::to_string(c.r) +
                 " type " + std::to_string(c.type));
    SetUp();
    DesignParameters p = Request(c.k, c.s, c.r, c.type, c.rho);
    if (c.latinizedColumns) {
      p.Contiguous_by_columns = 1;
      p.NumberOfContiguousColumns = 2;
    }
    const int v = c.k * c.s;
    CRESSPATIALROWCOLRunDialog& w = Run(p);
    ASSERT_EQ(w.m_bDesignFound, 1);
    const OwnedCube<int> out = spatialtest::HeldOutputDesign();
    EXPECT_EQ(Contents(RowsOf(out), c.k), Contents(RowsOf(stage1_), c.k));
    EXPECT_EQ(Contents(ColumnsOf(out), c.s), Contents(ColumnsOf(stage1_), c.s));

    const Lines rows = RowsOf(out), columns = ColumnsOf(out);
    const double recounted[3] = {designtest::StratumEfficiency(v, c.r, rows, columns),
                                 designtest::StratumEfficiency(v, c.r, {}, columns),
                                 designtest::StratumEfficiency(v, c.r, rows, {})};
    const std::vector<double> criteria = designtest::StratumCriteriaOf(v, rows, columns);
    for (int j = 0; j < 3; ++j) {
      SCOPED_TRACE("stratum " + std::to_string(j));
      EXPECT_EQ(g_DesignResults.EfficiencyFactors[j], efficiencies_[j]);
      EXPECT_EQ(g_DesignResults.UpperBounds[j], bounds_[j]);
      EXPECT_EQ(g_DesignResults.StratumCriteria[j], criteria_[j]);
      EXPECT_NEAR(g_DesignResults.EfficiencyFactors[j], recounted[j], 1e-9);
      EXPECT_EQ(g_DesignResults.StratumCriteria[j], criteria[j]);
    }

    const auto MR = spatialtest::Model(c.type, c.k, c.rho);
    const auto MC = spatialtest::Model(c.type, c.s, c.rho);
    const double delivered = spatialtest::Efficiency(v, c.r, out, MR, MC);
    EXPECT_NEAR(g_DesignResults.EfficiencyFactors[3], delivered, 1e-9);
    EXPECT_LE(delivered, g_DesignResults.UpperBounds[3] + 1e-9);
    EXPECT_GE(delivered, spatialtest::Efficiency(v, c.r, stage1_, MR, MC) - 1e-9);
    EXPECT_GE(g_ConcurrenceTableSize, tableSize_);
    EXPECT_EQ(hooks.view.title, "Spatial row column design [" + std::to_string(v) + "," +
                                    std::to_string(c.k) + "," + std::to_string(c.s) + " " +
                                    std::to_string(c.r) + "]");
    TearDown();
  }
}

TEST_F(SpatialRowColumnRun, SameSeedSameDesign) {
  const DesignParameters p = Request(3, 4, 3, 3, 0.5);
  Run(p);
  const OwnedCube<int> first = spatialtest::HeldOutputDesign();
  const double efficiency = g_DesignResults.EfficiencyFactors[3];
  Run(p);
  EXPECT_TRUE(spatialtest::HeldOutputDesign() == first);
  EXPECT_EQ(g_DesignResults.EfficiencyFactors[3], efficiency);
}

// Rows and columns of two plots under the linear model: M_R = M_C = I, so
// C = 0 whatever the arrangement, and the stage ends at once without a
// design.
TEST_F(SpatialRowColumnRun, SingularStartEndsAtOnce) {
  Srand(1);
  ASSERT_TRUE(spatialtest::HoldOutputDesign(spatialtest::RandomResolvableLayout(2, 2, 3), false));
  const long before = events_.Pumps();
  CRESSPATIALROWCOLRunDialog& w =
      RunStage<CRESSPATIALROWCOLRunDialog>(Request(2, 2, 3, 0, 0.5), 2, 0.05);
  EXPECT_EQ(w.m_bDesignFound, 0);
  EXPECT_EQ(w.m_bRunning, 0);
  EXPECT_EQ(events_.Pumps() - before, 1);  // the bound's display only
}

// The start-up inverse of 400 treatments (20 rows by 20 columns, 2
// replicates) is polled: the 6-second limit or a Stop ends the stage inside it.
TEST_F(SpatialRowColumnRun, StartUpInverseStopsAtTheLimitOrStop) {
  ExpectStartUpStoppedByTheLimitOrStop<CRESSPATIALROWCOLRunDialog>(Request(20, 20, 2, 3, 0.5), [] {
    Srand(1);
    ASSERT_TRUE(spatialtest::HoldOutputDesign(spatialtest::RandomResolvableLayout(20, 20, 2), false));
  });
}

}  // namespace
}  // namespace orv
