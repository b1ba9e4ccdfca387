// Runs of the resolvable factorial windows, judged from g_OutputDesign alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/numeric/block_design_test_support.h"
#include "factorial/factorial_effects.h"
#include "factorial/factorial_run_dialogs.h"
#include "factorial/factorial_run_test_support.h"
#include "factorial/factorial_search_test_support.h"
#include "frame/window/hidden_run_test.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/records/row_tables.h"
#include "frame/state/shared_globals.h"
#include "platform/run_window_ids.h"
#include "platform/test_hooks.h"

namespace orv {
namespace {

using Dense = std::vector<std::vector<double>>;

struct Request {
  std::vector<int> levels;
  int rows, cols, r;
  designtest::ResolvableGroups groups;
};

// C + J of the stored design counted here: r I, less the within-block (or
// within-column) concurrences over the rows, for a row-column design also
// the within-row ones over the columns, plus r / v for the mean of each
// replicate, plus 1.
Dense StoredInformation(int v, int rows, int cols, int r, bool rowColumn) {
  Dense C(v, std::vector<double>(v, 1.0));
  for (int x = 0; x < v; ++x) C[x][x] += r;
  for (int i = 0; i < r; ++i) {
    int** L = g_OutputDesign[i];
    for (int j = 0; j < cols; ++j)
      for (int p = 0; p < rows; ++p)
        for (int q = 0; q < rows; ++q) C[L[p][j]][L[q][j]] -= 1.0 / rows;
    if (!rowColumn) continue;
    for (int p = 0; p < rows; ++p)
      for (int j = 0; j < cols; ++j)
        for (int l = 0; l < cols; ++l) C[L[p][j]][L[p][l]] -= 1.0 / cols;
    for (auto& row : C)
      for (double& x : row) x += 1.0 / v;
  }
  return C;
}

// The sum of squared counts of each treatment in each group of ncc
// consecutive columns (or rows, transposed) over each long group of
// replicates, counted from g_OutputDesign.
double StoredColumnCriterion(int v, int rows, int cols, int ncc, const std::vector<int>& longSizes) {
  double total = 0.0;
  int first = 0;
  for (int n : longSizes) {
    for (int g = 0; g * ncc < cols; ++g) {
      std::vector<int> counts(v, 0);
      for (int i = first; i < first + n; ++i)
        for (int j = g * ncc; j < std::min(cols, (g + 1) * ncc); ++j)
          for (int p = 0; p < rows; ++p) ++counts[g_OutputDesign[i][p][j]];
      for (int c : counts) total += double(c) * c;
    }
    first += n;
  }
  return total;
}

class ResolvableFactorialRunTest : public designtest::HiddenRunTest {
 protected:
  void SetUp() override {
    HiddenRunTest::SetUp();
    PumpFrom(events_);
  }
  void TearDown() override {
    events_.probe = nullptr;
    HiddenRunTest::TearDown();
  }

  CFactorialRunDialog& Make(const Request& q, bool rowColumn, int seed = 444, double minutes = 2.0) {
    if (rowColumn) {
      window_ = std::make_unique<CRESFACTROWCOLRunDialog>();
    } else {
      window_ = std::make_unique<CRESFACTBLOCKRunDialog>();
    }
    designtest::PrepareResolvableFactorialRun(
        *window_, {q.levels, q.rows, q.cols, q.r, rowColumn, false}, q.groups, 1, seed, minutes);
    return *window_;
  }

  // Eff of every effect and eps last, recounted from the stored design.
  static std::vector<double> StoredEfficiencies(const DesignParameters& p, bool rowColumn) {
    const int v = p.NumberTreatments;
    FactorialEffects effects;
    effects.SetUp(p, {v, p.BlockSize, p.BlocksPerReplicate, p.Replicates, !rowColumn});
    Dense C = StoredInformation(v, p.BlockSize, p.BlocksPerReplicate, p.Replicates, rowColumn);
    EXPECT_TRUE(designtest::InvertDense(&C));
    OwnedRows<double> M(v, v);
    for (int x = 0; x < v; ++x)
      for (int y = 0; y < v; ++y) M[x][y] = C[x][y];
    std::vector<double> eff(effects.Count());
    effects.Score(M.rows(), p.Replicates, eff.data());
    eff.push_back(effects.WeightedEfficiency(eff.data()));
    return eff;
  }

  // What every run must leave: every replicate a complete set, the results
  // recounted from the stored design, scores that fall by more than 1e-7.
  void ExpectSoundRun(const CFactorialRunDialog& w, bool rowColumn) {
    const DesignParameters& p = w.m_DesignParameters;
    ASSERT_EQ(w.m_bDesignFound, 1);
    ExpectCompleteReplicates(p);
    ExpectRecordedResults(w, StoredEfficiencies(p, rowColumn));
  }

  TestHooks hooks;
  designtest::ProbedEvents events_;
  std::unique_ptr<CFactorialRunDialog> window_;
};

// Best designs found by enumerating every design of these sizes.
TEST_F(ResolvableFactorialRunTest, BlockDesignsReachTheirBruteForceOptimum) {
  struct Case {
    Request q;
    double main, interaction;
    double eps;
    std::vector<double> eff;  // empty: not checked
  };
  const Case cases[] = {
      {{{2, 2}, 2, 2, 2, {}}, 1.0, 0.25, 9.0 / 14, {}},
      // The defaults validation stores for a request without weights.
      {{{2, 2}, 2, 2, 2, {}}, 0.5, 0.1, 11.0 / 17, {}},
      {{{2, 3}, 3, 2, 2, {}}, 1.0, 0.25, 0.830769, {}},
      {{{2, 3}, 3, 2, 3, {}}, 1.0, 0.25, 0.873786, {0.888889, 1.0, 0.555556}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.q.rows) + "x" + std::to_string(c.q.cols) + " r" +
                 std::to_string(c.q.r) + " w" + std::to_string(c.main));
    SetUp();
    events_.At(20000, {RunEventKind::Stop});
    CFactorialRunDialog& w = Make(c.q, false);
    w.m_DesignParameters.WeightsMainFactorial = c.main;
    w.m_DesignParameters.WeightsIntFactorial = c.interaction;
    w.DoModal();
    ExpectSoundRun(w, false);
    const std::vector<double> eff = StoredEfficiencies(w.m_DesignParameters, false);
    EXPECT_NEAR(eff.back(), c.eps, 1e-6);
    for (size_t e = 0; e < c.eff.size(); ++e) EXPECT_NEAR(eff[e], c.eff[e], 1e-6) << e;
    TearDown();
  }
}

// With latinized columns the stored designs have their column groups at the
// bound: 30 with 3 replicates, 16 with 2.
TEST_F(ResolvableFactorialRunTest, LatinizedBlockDesignsKeepTheirColumnBound) {
  for (int r : {3, 2}) {
    SetUp();
    events_.At(5000, {RunEventKind::Stop});
    Request q{{2, 3}, 2, 3, r, {}};
    q.groups.byColumns = true;
    q.groups.ncc = 2;
    CFactorialRunDialog& w = Make(q, false);
    w.DoModal();
    ExpectSoundRun(w, false);
    EXPECT_EQ(StoredColumnCriterion(6, 2, 3, 2, {r}), r == 3 ? 30.0 : 16.0);
    TearDown();
  }
}

TEST_F(ResolvableFactorialRunTest, SameSeedSameDesign) {
  auto run = [&](int seed) {
    SetUp();
    events_.At(3000, {RunEventKind::Stop});
    Request q{{2, 2, 2}, 2, 4, 3, {}};
    q.groups.byColumns = true;
    q.groups.ncc = 2;
    CFactorialRunDialog& w = Make(q, false, seed);
    w.DoModal();
    const auto outcome = designtest::RunOutcome(w, 3);
    TearDown();
    return outcome;
  };
  EXPECT_EQ(run(31), run(31));
  EXPECT_NE(run(31).first, run(32).first);
}

// A Stop during the latinized pass ends the stage: nothing was recorded,
// and the search does not run on.
TEST_F(ResolvableFactorialRunTest, StopDuringTheLatinizedPassEndsWithoutADesign) {
  events_.At(2, {RunEventKind::Stop});
  Request q{{3, 4}, 3, 4, 3, {}};
  q.groups.byColumns = true;
  q.groups.ncc = 2;
  CFactorialRunDialog& w = Make(q, false);
  w.DoModal();
  EXPECT_EQ(w.m_bRunning, 0);
  EXPECT_EQ(w.m_bDesignFound, 0);
  EXPECT_TRUE(w.m_RecordedScores.empty());
  EXPECT_LE(events_.Pumps(), 3);
}

TEST_F(ResolvableFactorialRunTest, RowColumnDesigns) {
  struct Case {
    Request q;
    double eps;  // 0: not checked
  };
  Case cases[] = {
      {{{3, 3}, 3, 3, 2, {}}, 0.0},
      {{{2, 2, 2}, 2, 4, 3, {}}, 0.0},
      // Latinized rows over long column groups (2, 1): long row groups (0, 2), (1).
      {{{3, 4}, 4, 3, 3, {}}, 0.0},
  };
  cases[2].q.groups.byRows = true;
  cases[2].q.groups.ncr = 2;
  cases[2].q.groups.longSizes = {2, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.q.rows) + "x" + std::to_string(c.q.cols));
    SetUp();
    events_.At(3000, {RunEventKind::Stop});
    CFactorialRunDialog& w = Make(c.q, true);
    w.DoModal();
    ExpectSoundRun(w, true);
    if (c.q.groups.byRows) {
      // Rows of the stored design at their bound: each row group of two
      // rows over replicates 0 and 2 holds every treatment once.
      double rowCriterion = 0.0;
      for (const std::vector<int>& group : std::vector<std::vector<int>>{{0, 2}, {1}})
        for (int g = 0; g < 2; ++g) {
          std::vector<int> counts(12, 0);
          for (int i : group)
            for (int a = 2 * g; a < 2 * g + 2; ++a)
              for (int d = 0; d < 3; ++d) ++counts[g_OutputDesign[i][a][d]];
          for (int n : counts) rowCriterion += double(n) * n;
        }
      EXPECT_EQ(rowCriterion, 12.0 * 2 + 6.0 * 2);
    }
    TearDown();
  }
}

// Two replicates in one long group with two full column groups: every
// design at the column bound is disconnected, in the block design and in
// the row-column design alike. Nothing is ever recorded; the run ends at
// its time limit without a design.
TEST_F(ResolvableFactorialRunTest, DisconnectedAtTheBoundEndsAtTheTimeLimit) {
  struct Case {
    Request q;
    bool rowColumn;
  };
  Case cases[] = {{{{3, 4}, 2, 6, 2, {}}, false}, {{{3, 4}, 3, 4, 2, {}}, true}};
  cases[0].q.groups.ncc = 3;
  cases[1].q.groups.ncc = 2;
  for (Case& c : cases) {
    SetUp();
    c.q.groups.byColumns = true;
    CFactorialRunDialog& w = Make(c.q, c.rowColumn, 444, 1.0);
    int pumps = 0;
    events_.probe = [&] {
      if (++pumps % 100 == 0) hooks.clock.Advance(1);
    };
    w.DoModal();
    EXPECT_EQ(w.m_bDesignFound, 0);
    EXPECT_TRUE(w.m_RecordedScores.empty());
    EXPECT_GT(w.ElapsedSeconds(), 60);
    TearDown();
  }
}

// The resolvable block design, then the row-column design from it: the
// second stage moves plots only within the first stage's blocks, now
// columns, and keeps latinized columns at their bound.
TEST_F(ResolvableFactorialRunTest, TwoStageKeepsTheColumns) {
  Request q{{3, 4}, 3, 4, 3, {}};
  q.groups.byColumns = true;
  q.groups.ncc = 2;
  events_.At(3000, {RunEventKind::Stop});
  auto first = std::make_unique<CRESFACTBLOCKRunDialog>();
  designtest::PrepareResolvableFactorialRun(*first, {q.levels, 3, 4, 3, false, true}, q.groups, 1,
                                            444, 2.0);
  first->DoModal();
  ASSERT_EQ(first->m_bDesignFound, 1);
  const auto blocks = StoredColumnContents(3, 3, 4);
  const double bound = StoredColumnCriterion(12, 3, 4, 2, {3});
  ASSERT_EQ(bound, 12.0 * (1 + 4));  // groups of 2 blocks and 3 replicates: 1 + 2

  events_.At(events_.Pumps() + 3000, {RunEventKind::Stop});
  auto second = std::make_unique<CRESFACTROWCOLRunDialog>();
  designtest::PrepareResolvableFactorialRun(*second, {q.levels, 3, 4, 3, false, true}, q.groups, 2,
                                            444, 2.0);
  second->DoModal();
  ExpectSoundRun(*second, true);
  EXPECT_EQ(StoredColumnContents(3, 3, 4), blocks);
  EXPECT_EQ(StoredColumnCriterion(12, 3, 4, 2, {3}), bound);
}

// The factorial alpha design, then the row-column design from it: the
// second stage keeps every column's contents and records designs whether or
// not the alpha stage's latinization left the columns at their bound.
TEST_F(ResolvableFactorialRunTest, TwoStageAfterTheAlphaStage) {
  Request q{{3, 4}, 3, 4, 2, {}};
  q.groups.byColumns = true;
  q.groups.ncc = 2;
  for (int seed : {444, 445, 446}) {
    SetUp();
    events_.At(2000, {RunEventKind::Stop});
    auto first = std::make_unique<CRESALPHAFACTBLOCKRunDialog>();
    designtest::PrepareResolvableFactorialRun(*first, {q.levels, 3, 4, 2, false, true}, q.groups,
                                              1, seed, 2.0);
    first->m_DesignParameters.SolutionMethod = 2;
    first->DoModal();
    ASSERT_EQ(first->m_bDesignFound, 1);
    const auto blocks = StoredColumnContents(2, 3, 4);
    events_.At(events_.Pumps() + 2000, {RunEventKind::Stop});
    auto second = std::make_unique<CRESFACTROWCOLRunDialog>();
    designtest::PrepareResolvableFactorialRun(*second, {q.levels, 3, 4, 2, false, true}, q.groups,
                                              2, seed, 2.0);
    second->m_DesignParameters.SolutionMethod = 2;
    second->DoModal();
    ExpectSoundRun(*second, true);
    EXPECT_EQ(StoredColumnContents(2, 3, 4), blocks);
    TearDown();
  }
}

// A second stage from a first-stage design off the column bound (as an
// alpha first stage may leave it): the columns are fixed, their bound test
// passes, and the stage records designs.
TEST_F(ResolvableFactorialRunTest, SecondStageFromAnOffBoundDesignRecords) {
  Request q{{3, 4}, 3, 4, 2, {}};
  q.groups.byColumns = true;
  q.groups.ncc = 2;
  auto second = std::make_unique<CRESFACTROWCOLRunDialog>();
  designtest::PrepareResolvableFactorialRun(*second, {q.levels, 3, 4, 2, false, true}, q.groups, 2,
                                            444, 2.0);
  // The first stage's design, as a test double: treatments 0 .. 11 row by
  // row in both replicates, so each column group holds the same six
  // treatments twice (criterion 48, bound 24).
  CRunDialog tables;
  tables.m_DesignParameters = second->m_DesignParameters;
  tables.m_nStage = 1;
  ASSERT_TRUE(tables.AllocateOutputDesign());
  for (int i = 0; i < 2; ++i)
    for (int a = 0; a < 3; ++a)
      for (int d = 0; d < 4; ++d) g_OutputDesign[i][a][d] = (i == 0 ? a * 4 + d : d * 3 + a);
  ASSERT_GT(StoredColumnCriterion(12, 3, 4, 2, {2}), 24.0);
  events_.At(3000, {RunEventKind::Stop});
  second->DoModal();
  ExpectSoundRun(*second, true);
}

}  // namespace
}  // namespace orv
