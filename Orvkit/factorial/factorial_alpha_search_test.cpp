#include "factorial/factorial_alpha_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "factorial/factorial_alpha_test_support.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

struct SearchCase {
  std::vector<int> levels;
  int k, s, r;
  bool latinized;
  int ncc;
};

// A search state on one small array, scored by the arithmetic mean.
struct AlphaSubject {
  explicit AlphaSubject(const SearchCase& c)
      : request(FactorialRequest(c.levels, 1.0, 0.25)), levels(c.levels) {
    BuildFactorialAlphaModel(c.levels, c.k, c.s, c.r, c.latinized, c.ncc, &model);
    effects.SetUp(request, {request.NumberTreatments, c.k, c.s, c.r, true}, false);
    effects.SetMean(EfficiencyMean::kArithmetic);
    moves = std::make_unique<FactorialAlphaMoves>(model, effects, levels);
    moves->Start();
  }

  // The counts of the current array equal a fresh count.
  void ExpectCountsCurrent(const std::string& where) {
    OwnedRows<int> fresh(model.k, model.k * model.s);
    BuildDifferenceCounts(model, moves->Array(), fresh.rows());
    for (int p = 0; p < model.k; ++p)
      for (int x = 0; x < model.k * model.s; ++x)
        ASSERT_EQ(moves->Counts()[p][x], fresh[p][x]) << where;
    if (!model.latinized) return;
    for (int p = 0; p < model.k; ++p) {
      std::vector<int> groups(model.s, 0);
      for (int j = 0; j < model.r; ++j) ++groups[moves->Array()[p][j] / model.ncc];
      int squares = 0;
      for (int c = 0; c < model.g; ++c) {
        squares += groups[c] * groups[c];
        ASSERT_EQ(moves->GroupCounts()[p][c], groups[c]) << where;
      }
      ASSERT_EQ(squares, LatinizedGroupTarget(model.r, model.g)) << where;
    }
  }

  DesignParameters request;
  std::vector<int> levels;
  FactorialAlphaModel model;
  FactorialEffects effects;
  std::unique_ptr<FactorialAlphaMoves> moves;
};

const SearchCase kCases[] = {
    {{2, 3}, 3, 2, 3, false, 1},
    {{2, 2, 3}, 3, 4, 3, false, 1},
    {{2, 2, 3}, 3, 4, 5, true, 2},
    {{4, 3}, 3, 4, 2, true, 2},
    {{2, 2, 2, 3}, 3, 8, 3, true, 4},
};

// Every proposal, accepted (kept) or undone, leaves the difference counts
// and group counts equal to a recount; the score of an accepted move is the
// score of the array recounted.
TEST(FactorialAlphaSearch, MovesKeepTheCountsCurrent) {
  Srand(17);
  for (const SearchCase& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.levels) + (c.latinized ? " latinized" : ""));
    AlphaSubject subject(c);
    std::vector<double> eff(subject.effects.Count()), again(eff.size());
    for (int move = 0; move < 300; ++move) {
      const bool systematic = move % 3 == 0;
      subject.moves->InterchangeTreatments(systematic);
      double s = 0.0;
      if (!subject.moves->CarryOutAndScore(&s, eff.data())) continue;
      if (move % 2) {
        subject.moves->ApplyInterchange();
        const double recount = subject.moves->ScoreArray(again.data());
        if (std::isfinite(s)) {
          EXPECT_NEAR(s, recount, 1e-12);
        }
      } else {
        subject.moves->Undo();
      }
      subject.ExpectCountsCurrent("move " + std::to_string(move));
    }
  }
}

// The plain systematic walk visits every (row, replicate, value) once per
// pass; after the coldest-level reset it goes on at row 1 with value 0.
TEST(FactorialAlphaSearch, PlainSystematicWalk) {
  Srand(2);
  AlphaSubject subject({{2, 3}, 3, 2, 3, false, 1});
  std::vector<double> eff(3);
  auto propose = [&] {
    subject.moves->InterchangeTreatments(true);
    double s;
    EXPECT_TRUE(subject.moves->CarryOutAndScore(&s, eff.data()));
    subject.moves->Undo();
    const FactorialAlphaMoves::Move& m = subject.moves->LastMove();
    return std::make_tuple(m.p, m.j1, m.newValue);
  };
  std::set<std::tuple<int, int, int>> seen;
  subject.moves->StartDescentWalk();
  const int N = static_cast<int>(FactorialAlphaMoveCount(subject.model));
  EXPECT_EQ(N, 3 * 2 * 3);
  for (int i = 0; i < N; ++i) seen.insert(propose());
  EXPECT_EQ(static_cast<int>(seen.size()), N);
  subject.moves->ResetCounters();
  EXPECT_EQ(propose(), std::make_tuple(1, 0, 0));
}

// The latinized walk steps j2, then the row, then j1, and proposes only
// exchanges that keep the row's spread.
TEST(FactorialAlphaSearch, LatinizedSystematicWalkKeepsTheSpread) {
  Srand(4);
  AlphaSubject subject({{2, 2, 3}, 3, 4, 5, true, 2});
  std::vector<double> eff(subject.effects.Count());
  subject.moves->ResetCounters();
  std::tuple<int, int, int> last(-1, -1, -1);
  for (int i = 0; i < 40; ++i) {
    subject.moves->InterchangeTreatments(true);
    const FactorialAlphaMoves::Move m = subject.moves->LastMove();
    const std::tuple<int, int, int> at(m.j1, m.p, m.j2);
    EXPECT_LT(last, at) << i;  // lexicographic: j1 slowest, j2 fastest
    last = at;
    EXPECT_NE(m.oldValue, m.newValue);
    double s;
    ASSERT_TRUE(subject.moves->CarryOutAndScore(&s, eff.data()));
    subject.moves->ApplyInterchange();
    subject.ExpectCountsCurrent("step " + std::to_string(i));
  }
}

}  // namespace
}  // namespace orv
