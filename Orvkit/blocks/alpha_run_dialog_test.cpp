#include "blocks/alpha_run_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocks/alpha_design.h"
#include "blocks/alpha_test_support.h"
#include "blocks/resolvable_run_test_support.h"
#include "frame/records/row_tables.h"
#include "frame/numeric/upper_bounds.h"
#include "platform/run_window_ids.h"

namespace {

using orv::designtest::Table;

std::string Name(int v, int k, int r) {
  return "(" + std::to_string(v) + "," + std::to_string(k) + "," + std::to_string(r) + ")";
}

class AlphaRunTest : public orv::designtest::ResolvableRunFixture<CRESALPHABLOCKRunDialog> {
 protected:
  AlphaRunTest() {
    configure_ = [this](DesignParameters& p) {
      p.SolutionMethod = 2;
      extra_(p);
    };
  }
  // A run ends at its bound or after its time limit (fake seconds).
  CRESALPHABLOCKRunDialog& Run(int v, int k, int r, double minutes = 60.0, int seed = 444) {
    return ResolvableRunFixture::Run(v, k, r, minutes, seed);
  }

  // The sound-design checks of a resolvable design on the v' = b k
  // treatments searched, and g_AlphaGeneratingArray developing exactly the
  // stored design.
  std::vector<Table> ExpectSoundAlphaDesign(int vSearched, int k, int r, bool contiguous = false,
                                            int n = 1, std::vector<int> groups = {}) {
    const int s = vSearched / k;
    std::vector<Table> reps = ExpectSoundDesign(vSearched, k, r, s);
    const orv::AlphaSizes sizes = orv::designtest::SizesFor({k, s, r, contiguous, n, groups});
    orv::AlphaArray array = orv::MakeAlphaArray(sizes);
    int rho = 0;
    for (int g = 0; g < sizes.Groups(); ++g)
      for (int i = 0; i < sizes.groupSizes[g]; ++i, ++rho)
        for (int l = 0; l < k; ++l) array.groups[g][i][l] = g_AlphaGeneratingArray[l][rho];
    orv::OwnedCube<int> developed(r, k, s);
    orv::DevelopAlphaDesign(sizes, array, developed.planes());
    for (int i = 0; i < r; ++i)
      for (int l = 0; l < k; ++l)
        for (int b = 0; b < s; ++b) EXPECT_EQ(developed[i][l][b], g_OutputDesign[i][l][b]);
    return reps;
  }

  std::function<void(DesignParameters&)> extra_ = [](DesignParameters&) {};
};

// Square lattices reach the resolvable bound: (s + 1)(r - 1) /
// (r^2 + (s + 1 - r)(r - 1)) for s prime (and the simple lattice of s = 4).
TEST_F(AlphaRunTest, LatticesReachTheirBoundAndStopAtOptimum) {
  struct Case {
    int v, k, r;
    double efficiency;
  };
  const std::vector<Case> cases = {
      {25, 5, 2, 0.75}, {16, 4, 2, 0.714286}, {25, 5, 3, 0.8}, {49, 7, 3, 16.0 / 19.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.v, c.k, c.r));
    SetUp();
    CRESALPHABLOCKRunDialog& w = Run(c.v, c.k, c.r);
    ExpectStoppedAtOptimum(w, c.efficiency, 5e-7);
    ExpectSoundAlphaDesign(c.v, c.k, c.r);
    EXPECT_EQ(g_DesignCut, 0);
    EXPECT_EQ(g_ConcurrenceTableSize, c.r + 1);
    // Lattice pairs meet at most once: v(v-1)/2 pairs in classes 0 and 1.
    const int* counts = g_DesignResults.ConcurrenceCounts[1];
    EXPECT_EQ(counts[0] + counts[1], c.v * (c.v - 1) / 2);
    EXPECT_EQ(counts[1], c.r * (c.v / c.k) * c.k * (c.k - 1) / 2);
    TearDown();
  }
}

// Sizes without a lattice: the run ends at its time limit with a sound
// design below its bound; the same seed gives the same design.
TEST_F(AlphaRunTest, TimeLimitedRunsGiveSoundRepeatableDesigns) {
  std::vector<std::vector<Table>> designs;
  for (int round = 0; round < 2; ++round) {
    SetUp();
    CRESALPHABLOCKRunDialog& w = Run(30, 5, 3, 0.05);
    EXPECT_EQ(w.m_bDesignFound, 1);
    EXPECT_GT(g_DesignResults.EfficiencyFactors[0], 0.77);
    designs.push_back(ExpectSoundAlphaDesign(30, 5, 3));
    TearDown();
  }
  EXPECT_EQ(designs[0], designs[1]);
  EXPECT_NEAR(orv::ResolvableBlockBound(30, 5, 3), 0.785553, 5e-7);
}

// v not a multiple of k: searched with v' = (v / k + 1) k treatments, each
// replicate holding all of them once, marked to be cut.
TEST_F(AlphaRunTest, PaddedDesignIsSearchedWholeAndMarkedCut) {
  CRESALPHABLOCKRunDialog& w = Run(22, 5, 2, 0.05);
  EXPECT_EQ(w.m_bDesignFound, 1);
  EXPECT_EQ(g_DesignCut, 1);
  EXPECT_EQ(g_PlotsPerReplicate, 25);
  ExpectSoundAlphaDesign(25, 5, 2);
  EXPECT_EQ(w.GetWindowText(), "Alpha design [22,5,2]");
}

// Latinized columns (contiguous column groups of n blocks): the real rows of
// every plot column keep the balanced column-group counts, and E stays at or
// below the latinized bound.
TEST_F(AlphaRunTest, LatinizedRunsKeepTheColumnGroupBalance) {
  struct Case {
    int v, k, r, n;
    std::vector<int> groups;
  };
  const std::vector<Case> cases = {{25, 5, 3, 1, {3}}, {9, 3, 4, 1, {4}}, {24, 4, 4, 2, {2, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.v, c.k, c.r));
    SetUp();
    extra_ = [&c](DesignParameters& p) { orv::designtest::SetLatinizedColumns(p, c.n, c.groups); };
    CRESALPHABLOCKRunDialog& w = Run(c.v, c.k, c.r, 0.05);
    EXPECT_EQ(w.m_bDesignFound, 1);
    ExpectSoundAlphaDesign(c.v, c.k, c.r, true, c.n, c.groups);
    const int s = c.v / c.k, q = s / c.n;
    int first = 0;
    for (int z : c.groups) {
      for (int l = 0; l < c.k; ++l) {
        std::vector<int> count(q, 0);
        for (int i = first; i < first + z; ++i) ++count[g_AlphaGeneratingArray[l][i] / c.n];
        int squares = 0;
        for (int x : count) squares += x * x;
        EXPECT_EQ(squares, orv::BalancedSquareSum(z, q));
      }
      first += z;
    }
    TearDown();
  }
}

// Blocks of one plot never give a connected design: the start attempts end
// at the time limit, with no design.
TEST_F(AlphaRunTest, NoConnectedStartEndsAtTheTimeLimitWithoutADesign) {
  CRESALPHABLOCKRunDialog& w = Run(4, 1, 2, 0.05);
  EXPECT_EQ(w.m_bDesignFound, 0);
  EXPECT_EQ(w.m_bRunning, 0);
  EXPECT_EQ(g_DesignResults.EfficiencyFactors[0], 0.0);
}

// One block per replicate (not reachable through the parameter check): every
// design is orthogonal, E = 1 = its bound at the first start.
TEST_F(AlphaRunTest, OneBlockPerReplicateIsOptimalAtOnce) {
  CRESALPHABLOCKRunDialog& w = Run(4, 4, 2);
  EXPECT_EQ(w.m_bOptimumFound, 1);
  EXPECT_EQ(g_DesignResults.EfficiencyFactors[0], 1.0);
  EXPECT_EQ(g_DesignResults.UpperBounds[0], 1.0);
  EXPECT_EQ(g_DesignResults.ConcurrenceCounts[1][2], 6);  // every pair meets in both replicates
}

}  // namespace
