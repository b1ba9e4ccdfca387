#include "blocks/prep_run_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "frame/numeric/block_design_test_support.h"
#include "blocks/prep_design.h"
#include "blocks/prep_search.h"
#include "blocks/prep_test_support.h"
#include "frame/window/hidden_run_test.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "platform/run_window_ids.h"
#include "platform/test_hooks.h"

namespace {

using orv::designtest::PrepRequest;
using orv::designtest::Table;

// Stops the window at a given pump so no test can run on without end; the
// start attempts take far fewer pumps.
constexpr long kPumpLimit = 3000;

class PrepRunTest : public orv::designtest::HiddenRunTest {
 protected:

  CPREPRunDialog& Make(const PrepRequest& q, int seed = 444) {
    window_ = std::make_unique<CPREPRunDialog>();
    DesignParameters& p = window_->m_DesignParameters;
    p.DesignType = 0;
    p.Resolvable = 2;
    p.NumberTreatments = q.v;
    p.NumberOfLocations = q.L;
    p.UnitsPerLocation = q.UL;
    p.UnitsperBlock = q.u;
    p.BlocksizeReplicatedTreatments = q.br;
    p.Seed_annealing = seed;
    window_->m_nStage = 1;
    window_->m_fTimeLimit = 2.0;
    window_->m_RunOptions.bShowProgress = 1;
    orv::Srand(static_cast<uint32_t>(seed));  // as the driver seeds the start attempts
    return *window_;
  }

  // g_OutputDesign as one table [position][block], the blocks of the
  // locations side by side; the filler v becomes an empty position (-1).
  static Table Output(const orv::PrepSizes& s) {
    const int rows = s.c, blocks = 2 * s.b;
    Table t(rows, std::vector<int>(static_cast<size_t>(s.L) * blocks));
    for (int l = 0; l < s.L; ++l)
      for (int p = 0; p < rows; ++p)
        for (int j = 0; j < blocks; ++j) {
          const int x = g_OutputDesign[l][p][j];
          t[p][l * blocks + j] = x == s.v ? -1 : x;
        }
    return t;
  }

  orv::TestHooks hooks;
  std::unique_ptr<CPREPRunDialog> window_;
};

// What a statistician checks of a partially replicated design: replication
// r overall; per location UL plots, br b treatments twice (once in each
// half), g1 b once, g0 b not at all; block sizes br + ceil(g1/2) in the first
// half and br + floor(g1/2) in the second, the filler v only in the last
// position of the smaller blocks; the stored efficiency factor recomputed
// from the design and never above its bound.
void ExpectSoundPrepDesign(const orv::PrepSizes& s, const Table& design) {
  for (int reps : orv::designtest::Replications(s.v, design)) EXPECT_EQ(reps, s.r);
  const int blocks = 2 * s.b;
  for (int l = 0; l < s.L; ++l) {
    std::vector<int> inLocation(s.v, 0);
    int plots = 0;
    for (int h = 0; h < 2; ++h) {
      const int size = s.br + (h == 0 ? (s.g1 + 1) / 2 : s.g1 / 2);
      std::set<int> inHalf;
      for (int t = 0; t < s.b; ++t) {
        const int column = l * blocks + h * s.b + t;
        for (int p = 0; p < s.c; ++p) {
          const int x = design[p][column];
          if (p >= size) {
            EXPECT_EQ(x, -1) << "filler expected at location " << l << " position " << p;
            EXPECT_EQ(g_OutputDesign[l][p][h * s.b + t], s.v);
            continue;
          }
          ASSERT_GE(x, 0) << "empty plot inside a block";
          EXPECT_TRUE(inHalf.insert(x).second) << "treatment twice in a half-location";
          ++inLocation[x];
          ++plots;
        }
      }
    }
    EXPECT_EQ(plots, s.UL);
    int twice = 0, once = 0, never = 0;
    for (int n : inLocation) (n == 2 ? twice : n == 1 ? once : never) += 1;
    EXPECT_EQ(twice, s.br * s.b);
    EXPECT_EQ(once, s.g1 * s.b);
    EXPECT_EQ(never, s.g0 * s.b);
  }
  EXPECT_NEAR(g_DesignResults.EfficiencyFactors[0],
              orv::designtest::DenseEfficiencyFactor(s.v, design), 1e-9);
  EXPECT_LE(g_DesignResults.EfficiencyFactors[0], g_DesignResults.UpperBounds[0] + 1e-9);
}

const PrepRequest kRequests[] = {
    {20, 2, 30, 3.0, 2},  // exact primal
    {9, 3, 15, 2.5, 2},   // inexact dual: halves of 3 and 2 plots per block
    {24, 2, 36, 4.5, 3},  // inexact dual, b even
    {48, 2, 48, 3.0, 2},  // exact dual with absent groups
    {36, 3, 36, 3.0, 1},  // exact primal, b even, absent groups
};

TEST_F(PrepRunTest, StoredDesignsAreSoundPartiallyReplicatedDesigns) {
  for (const PrepRequest& q : kRequests) {
    SCOPED_TRACE(std::to_string(q.v) + "," + std::to_string(q.L) + "," + std::to_string(q.UL));
    SetUp();
    hooks.events.At(kPumpLimit, {orv::RunEventKind::Stop});
    CPREPRunDialog& w = Make(q);
    w.DoModal();
    const orv::PrepSizes s = orv::designtest::PrepSizesFor(q);
    EXPECT_EQ(w.m_bDesignFound, 1);
    EXPECT_EQ(g_ConcurrenceTableSize, s.r + 1);
    EXPECT_EQ(w.GetWindowText(), "Partially replicated design [" + std::to_string(q.v) + "," +
                                     std::to_string(q.L) + "," + std::to_string(q.UL) + "]");
    EXPECT_LE(g_DesignResults.UpperBounds[0], orv::PrepEfficiencyBound(s) + 1e-12);
    ExpectSoundPrepDesign(s, Output(s));
    TearDown();
  }
}

TEST_F(PrepRunTest, WorkedExactDesignReachesItsKnownEfficiency) {
  // v=20, L=2, UL=30, u=3: a hill-climb reaches 0.616160 from two seeds.
  hooks.events.At(20000, {orv::RunEventKind::Stop});
  Make({20, 2, 30, 3.0, 2}).DoModal();
  EXPECT_GE(g_DesignResults.EfficiencyFactors[0], 0.616160 - 1e-6);
  EXPECT_NEAR(g_DesignResults.UpperBounds[0], 0.628229, 1e-6);
}

TEST_F(PrepRunTest, SameSeedSameDesign) {
  const PrepRequest q = {24, 2, 36, 4.5, 3};
  const orv::PrepSizes s = orv::designtest::PrepSizesFor(q);
  Table first;
  double efficiency = 0.0;
  for (int round = 0; round < 2; ++round) {
    SetUp();
    hooks.events.At(kPumpLimit, {orv::RunEventKind::Stop});
    Make(q, 17).DoModal();
    if (round == 0) {
      first = Output(s);
      efficiency = g_DesignResults.EfficiencyFactors[0];
    } else {
      EXPECT_EQ(Output(s), first);
      EXPECT_EQ(g_DesignResults.EfficiencyFactors[0], efficiency);
    }
    TearDown();
  }
}

TEST_F(PrepRunTest, StopDuringTheStartAttemptsRecordsTheStartDesign) {
  const PrepRequest q = {20, 2, 30, 3.0, 2};
  const orv::PrepSizes s = orv::designtest::PrepSizesFor(q);
  // The start design the attempts draw from the driver's seed.
  orv::PrepSearch start(s);
  start.Array() = orv::designtest::BalancedStartArray(s, 444);
  const double startEfficiency = start.Start();
  ASSERT_GT(startEfficiency, 0.0);

  hooks.events.At(1, {orv::RunEventKind::Stop});
  CPREPRunDialog& w = Make(q);
  w.DoModal();
  EXPECT_EQ(w.m_bDesignFound, 1);
  EXPECT_EQ(w.m_bRunning, 0);
  EXPECT_EQ(w.m_nProgressLines, 1);  // the start design only: no descent
  EXPECT_EQ(w.GetDlgItemText(orv::IDC_STATUS), "Stopped");
  EXPECT_EQ(g_DesignResults.EfficiencyFactors[0], startEfficiency);
  ExpectSoundPrepDesign(s, Output(s));
}

TEST_F(PrepRunTest, NoBalancedAllocationEndsAtTheQuestionWithoutADesign) {
  // r = 3 odd and g1 = 0: no allocation balances (the parameter check
  // refuses these sizes; the window still ends). Every clock reading is a
  // second later, so the ten-second question comes after a few chains; the
  // gate answers Yes.
  SetPopupsEnabled(true);
  orv::SetSecondsSource([this] {
    hooks.clock.Advance(1);
    return hooks.clock.Now();
  });
  CPREPRunDialog& w = Make({24, 2, 36, 3.0, 3});
  w.DoModal();
  EXPECT_EQ(w.m_bDesignFound, 0);
  EXPECT_EQ(w.m_bCloseRequested, 1);
  ASSERT_FALSE(hooks.boxes.empty());
  EXPECT_EQ(hooks.boxes.back().text, "Do you want to stop? ");
  EXPECT_EQ(hooks.boxes.back().caption, "No design can be found (h)");
}

TEST_F(PrepRunTest, WorkTablesBeyondTheCapAreReportedNotAllocated) {
  // 30000 locations: the dual has 2L = 60000 rows, so one frequency's
  // inverse alone would hold 3.6e9 entries.
  SetPopupsEnabled(true);
  CPREPRunDialog& w = Make({9, 30000, 15, 2.5, 2});
  w.DoModal();
  EXPECT_EQ(w.m_bDesignFound, 0);
  ASSERT_FALSE(hooks.boxes.empty());
  EXPECT_EQ(hooks.boxes.back().text, "Not enough memory to run this design");
}

}  // namespace
