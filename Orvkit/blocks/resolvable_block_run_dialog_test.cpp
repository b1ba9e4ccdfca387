#include "blocks/resolvable_block_run_dialog.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "blocks/resolvable_run_test_support.h"
#include "frame/state/message_gate.h"
#include "frame/numeric/replicate_group_services.h"
#include "frame/numeric/upper_bounds.h"
#include "platform/run_window_ids.h"
#include "platform/test_hooks.h"

namespace {

using orv::designtest::Table;

class ResolvableBlockRunTest : public orv::designtest::ResolvableRunFixture<CRESBLOCKdlg> {
 protected:
  // A run ends at its bound or after its time limit (fake seconds).
  CRESBLOCKdlg& Run(int v, int k, int r, double minutes = 60.0, int seed = 444) {
    return ResolvableRunFixture::Run(v, k, r, minutes, seed);
  }
  std::vector<Table> ExpectSoundDesign(int v, int k, int r) {
    return ResolvableRunFixture::ExpectSoundDesign(v, k, r, v / k);
  }
};

std::string Name(int v, int k, int r) {
  return "(" + std::to_string(v) + "," + std::to_string(k) + "," + std::to_string(r) + ")";
}

// Designs known to reach the bound: (12,3,2) at 22/37 (the next best pattern
// gives 0.5314010), (8,2,2) at 1/3, (6,3,2) at 2/3, and the square lattices
// v = k^2 with r = 2 .. k + 1 at (k + 1) / (r^2 / (r - 1) + k + 1 - r), where
// any two blocks of different replicates share exactly one treatment.
// 400 treatments in blocks of 4, 10 replicates: a Gauss-Jordan block-side
// inverse of 1000 (the largest formed so) and its square.
TEST_F(ResolvableBlockRunTest, StartUpInverseStopsAtTheTimeLimit) {
  ExpectStartUpStoppedAtTheLimit(400, 4, 10);
}

// With many replicates the block-side inverse goes through the treatments:
// 4 treatments in blocks of 2, 1001 replicates (n = 2002, beyond the kept
// square too) record a sound first design before a Stop soon after the
// start-up.
TEST_F(ResolvableBlockRunTest, ManyReplicatesRecordASoundDesign) {
  events_.At(12, {orv::RunEventKind::Stop});
  CRESBLOCKdlg& w = Run(4, 2, 1001);
  EXPECT_EQ(w.m_bDesignFound, 1);
  ExpectSoundDesign(4, 2, 1001);
}

TEST_F(ResolvableBlockRunTest, KnownOptimaEndAtTheirBound) {
  struct Case {
    int v, k, r;
    double efficiency;
  };
  std::vector<Case> cases = {{12, 3, 2, 22.0 / 37.0}, {8, 2, 2, 1.0 / 3.0}, {6, 3, 2, 2.0 / 3.0}};
  for (int k : {3, 4, 5})
    for (int r = 2; r <= k + 1; ++r)
      cases.push_back({k * k, k, r, (k + 1.0) / (r * r / (r - 1.0) + k + 1.0 - r)});
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.v, c.k, c.r));
    SetUp();
    CRESBLOCKdlg& w = Run(c.v, c.k, c.r);
    ExpectStoppedAtOptimum(w, c.efficiency, 1e-7);
    std::vector<Table> reps = ExpectSoundDesign(c.v, c.k, c.r);
    if (c.v == c.k * c.k) {
      for (int i = 0; i < c.r; ++i)
        for (int i2 = i + 1; i2 < c.r; ++i2)
          for (const auto& x : reps[i])
            for (const auto& y : reps[i2]) {
              int shared = 0;
              for (int t : x) shared += static_cast<int>(std::count(y.begin(), y.end(), t));
              ASSERT_EQ(shared, 1);
            }
    }
    EXPECT_TRUE(hooks.boxes.empty());  // no "Optimum design found" message here
    TearDown();
  }
}

TEST_F(ResolvableBlockRunTest, SameSeedSameDesign) {
  std::vector<Table> first;
  for (int round = 0; round < 2; ++round) {
    SetUp();
    Run(20, 4, 3, 0.05);
    std::vector<Table> design = orv::designtest::OutputReplicates(3, 4, 5);
    if (round == 0) {
      first = design;
    } else {
      EXPECT_EQ(design, first);
    }
    TearDown();
  }
}

TEST_F(ResolvableBlockRunTest, TitleAndTwoStageButton) {
  configure_ = [](DesignParameters& p) { p.TwoStage = 1; };
  CRESBLOCKdlg& w = Run(9, 3, 2);
  EXPECT_EQ(w.GetWindowText(), "Block design [9,3,2]");
  EXPECT_EQ(w.GetDlgItemText(orv::IDC_STOP), "Stage 2");
  EXPECT_EQ(g_ConcurrenceTableSize, 3);
}

// Contiguous groups of c blocks: the stored design has its contiguity
// criterion, counted afresh from the output, at the minimum, and its
// efficiency factor within the latinized bound.
TEST_F(ResolvableBlockRunTest, LatinizedDesignsSitAtTheContiguityMinimum) {
  struct Case {
    int v, k, r, c;
    std::vector<int> longSizes;
  };
  for (const Case& c : {Case{12, 3, 3, 2, {3}}, Case{16, 4, 3, 2, {3}}, Case{20, 4, 4, 5, {2, 2}},
                        Case{18, 3, 3, 3, {1, 2}}}) {
    SCOPED_TRACE(Name(c.v, c.k, c.r) + " c " + std::to_string(c.c));
    SetUp();
    configure_ = [&c](DesignParameters& p) {
      orv::designtest::SetLatinizedColumns(p, c.c, c.longSizes);
    };
    CRESBLOCKdlg& w = Run(c.v, c.k, c.r, 0.1);
    ASSERT_EQ(w.m_bDesignFound, 1);
    const int b = c.v / c.k;
    std::vector<Table> reps = ExpectSoundDesign(c.v, c.k, c.r);
    std::map<std::tuple<int, int, int>, int> counts;  // (long group, contiguous group, t)
    int L = 0, first = 0;
    for (int i = 0; i < c.r; ++i) {
      if (i - first >= c.longSizes[L]) first += c.longSizes[L++];
      for (int j = 0; j < b; ++j)
        for (int t : reps[i][j]) ++counts[{L, j / c.c, t}];
    }
    double squares = 0.0;
    for (const auto& [key, n] : counts) squares += n * n;
    EXPECT_EQ(squares, orv::ContiguityMinimum(c.v, c.k, b, c.c, c.longSizes));
    TearDown();
  }
}

// Two replicates whose blocks form two equal contiguous groups: at the
// minimum the second replicate holds the halves of the first swapped, so
// every latinized design is disconnected (with one block per group the
// latinized bound itself is 0). The request is refused with its reason
// instead of ending at a disconnected "optimum" or running without a design.
TEST_F(ResolvableBlockRunTest, LatinizedSizesWithoutAConnectedDesignAreRefused) {
  struct Case {
    int v, k, c;
    double bound;
  };
  for (Case c : {Case{6, 3, 1, 0.0}, Case{12, 3, 2, 22.0 / 37.0}}) {
    SCOPED_TRACE(std::to_string(c.v) + " c " + std::to_string(c.c));
    SetUp();
    SetPopupsEnabled(true);
    hooks.boxes.clear();
    configure_ = [&c](DesignParameters& p) {
      p.Contiguous_by_columns = 1;
      p.NumberOfContiguousColumns = c.c;
    };
    CRESBLOCKdlg& w = Run(c.v, c.k, 2);
    EXPECT_EQ(w.m_bDesignFound, 0);
    EXPECT_EQ(w.m_bOptimumFound, 0);
    EXPECT_NEAR(g_DesignResults.UpperBounds[0], c.bound, 1e-7);
    ASSERT_FALSE(hooks.boxes.empty());
    EXPECT_EQ(hooks.boxes.back().text, "No connected design has these latinized groups");
    TearDown();
  }
}

// A Stop during the pre-search ends the stage without a design.
TEST_F(ResolvableBlockRunTest, StopDuringThePreSearchLeavesNoDesign) {
  configure_ = [](DesignParameters& p) {
    p.Contiguous_by_columns = 1;
    p.NumberOfContiguousColumns = 2;
  };
  events_.At(2, {orv::RunEventKind::Stop});
  CRESBLOCKdlg& w = Run(24, 4, 3);
  EXPECT_EQ(w.m_bDesignFound, 0);
  EXPECT_EQ(w.GetDlgItemText(orv::IDC_STATUS), "Stopped");
}

// With nested groups the optimum is never reported: the lattice (9,3,2)
// runs to its time limit, its nested criterion never worse than at the
// start.
TEST_F(ResolvableBlockRunTest, NestedGroupsNeverReportTheOptimum) {
  configure_ = [](DesignParameters& p) {
    p.Nested = 1;
    p.NumberOfNestedGroups = 3;
    for (int g = 0; g < 3; ++g) p.NestedGroupSizes[g] = 3;
  };
  CRESBLOCKdlg& w = Run(9, 3, 2, 0.1);
  EXPECT_EQ(w.m_bDesignFound, 1);
  EXPECT_EQ(w.m_bOptimumFound, 0);
  ExpectSoundDesign(9, 3, 2);
}

}  // namespace
