#pragma once
// One conformance test for every implementation of InterchangeMoves: what the
// descent and the annealing rely on, checked once here instead of in each
// stage.
//
//   SystematicWalkVisitsEveryMoveOnce: after ResetCounters, the systematic
//     proposals give every admissible move of the layout exactly once
//     before any repeats.
//   AcceptedMovesMatchRecountAndRejectRestores: the value Propose evaluates
//     is the criterion recomputed from scratch once the move is accepted,
//     the kept criterion follows it, and Reject (also after Accept declined)
//     restores the layout and the kept criterion exactly. A recount matches
//     the kept criterion from the start, and every case with an admissible
//     move both accepts and rejects some.
//   SameSeedSameDraws: the same seed gives the same start, the same random
//     proposals and the same values.
//
// A stage runs it from its <kind>_search_test.cpp with a subject type and
// one line:
//
//   #include "frame/search/interchange_moves_conformance.h"
//   struct ResolvableSubject { ... };  // members below
//   INSTANTIATE_TYPED_TEST_SUITE_P(Resolvable, InterchangeMovesConformance,
//                                  ResolvableSubject);
//
// (in namespace orv or one nested in it). The subject wraps the stage's own
// search state and InterchangeMoves on one small layout:
//
//   using Case = ...;                  // sizes of one small layout
//   static std::vector<Case> Cases();  // a table of them, edge sizes included
//   explicit Subject(const Case&);     // draws its start layout with Rand()
//   InterchangeMoves& Moves();         // the stage's own implementation
//   int64_t MoveCount() const;         // admissible moves of the layout
//   auto LastMove() const;             // the proposed move, comparable (<, ==)
//   auto Layout() const;               // everything a move may change, ==
//   double KeptCriterion() const;      // the objective the search keeps current
//   double RecomputedCriterion() const;  // the same, counted from scratch
//   static constexpr double kTolerance = 0.0;  // 0: integer-exact objectives
//
// Seeds come from the test (Srand), so a subject never seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "frame/search/interchange_search.h"
#include "platform/runtime_random.h"

namespace orv {

template <typename Subject>
using ConformanceMoveKey = std::decay_t<decltype(std::declval<const Subject&>().LastMove())>;

template <typename Subject>
class InterchangeMovesConformance : public ::testing::Test {
 protected:
  static constexpr int kTrials = 300;
  static constexpr uint32_t kSeed = 17;

  // A recount from scratch equals value (within the subject's tolerance).
  static void ExpectRecount(const Subject& s, double value) {
    if (Subject::kTolerance == 0.0) {
      EXPECT_EQ(s.RecomputedCriterion(), value);
    } else {
      EXPECT_NEAR(s.RecomputedCriterion(), value,
                  Subject::kTolerance * std::max(1.0, std::fabs(value)));
    }
  }
  // The kept criterion equals value, and a recount equals it too.
  static void ExpectCriterion(const Subject& s, double value) {
    EXPECT_EQ(s.KeptCriterion(), value);
    ExpectRecount(s, value);
  }
  // Failures recorded so far in the running test.
  static int Failures() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
  }
};

TYPED_TEST_SUITE_P(InterchangeMovesConformance);

TYPED_TEST_P(InterchangeMovesConformance, SystematicWalkVisitsEveryMoveOnce) {
  const auto cases = TypeParam::Cases();
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    Srand(this->kSeed);
    TypeParam s(cases[c]);
    const int64_t n = s.MoveCount();
    const auto layout = s.Layout();
    s.Moves().ResetCounters();
    std::set<ConformanceMoveKey<TypeParam>> seen;
    // Refused proposals count as trials, so allow a few; an endless walk
    // of refusals fails instead of hanging.
    for (int64_t trial = 0; static_cast<int64_t>(seen.size()) < n && trial < 4 * n + 16;
         ++trial) {
      double value = 0.0;
      const Proposal p = s.Moves().Propose(true, &value);
      if (p == Proposal::kExhausted) break;
      if (p != Proposal::kValid) continue;
      EXPECT_TRUE(seen.insert(s.LastMove()).second) << "move proposed twice at trial " << trial;
      s.Moves().Reject();
    }
    EXPECT_EQ(static_cast<int64_t>(seen.size()), n);
    EXPECT_TRUE(s.Layout() == layout);
  }
}

TYPED_TEST_P(InterchangeMovesConformance, AcceptedMovesMatchRecountAndRejectRestores) {
  const auto cases = TypeParam::Cases();
  int casesWithMoves = 0;
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    Srand(this->kSeed);
    TypeParam s(cases[c]);
    this->ExpectRecount(s, s.KeptCriterion());
    s.Moves().ResetCounters();
    const int failures = this->Failures();
    int accepted = 0, rejected = 0;
    // A case stops at its first failing trial; the next case still runs.
    for (int t = 0; t < this->kTrials && this->Failures() == failures; ++t) {
      const auto layout = s.Layout();
      const double before = s.KeptCriterion();
      double value = 0.0;
      const Proposal p = s.Moves().Propose(t % 3 == 0, &value);
      if (p != Proposal::kValid) {
        // Skipped without Reject: the kept criterion must still be current.
        this->ExpectRecount(s, s.KeptCriterion());
        continue;
      }
      if (t % 2 == 1 && s.Moves().Accept(value)) {
        ++accepted;
        this->ExpectCriterion(s, value);
      } else {
        ++rejected;
        s.Moves().Reject();
        EXPECT_TRUE(s.Layout() == layout) << "trial " << t;
        EXPECT_EQ(s.KeptCriterion(), before) << "trial " << t;
      }
    }
    if (this->Failures() != failures) continue;
    // Both paths ran, or the checks above proved nothing; a layout without
    // an admissible move (the edge some tables hold) proposes none.
    if (s.MoveCount() == 0) {
      EXPECT_EQ(accepted + rejected, 0);
    } else {
      EXPECT_GT(accepted, 0);
      EXPECT_GT(rejected, 0);
      ++casesWithMoves;
    }
  }
  EXPECT_GT(casesWithMoves, 0);
}

TYPED_TEST_P(InterchangeMovesConformance, SameSeedSameDraws) {
  const auto cases = TypeParam::Cases();
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    auto run = [&] {
      Srand(this->kSeed + static_cast<uint32_t>(c));
      TypeParam s(cases[c]);
      std::vector<std::tuple<Proposal, ConformanceMoveKey<TypeParam>, double>> draws;
      for (int t = 0; t < this->kTrials; ++t) {
        double value = 0.0;
        const Proposal p = s.Moves().Propose(false, &value);
        draws.emplace_back(p, s.LastMove(), value);
        if (p == Proposal::kValid && !(t % 2 == 1 && s.Moves().Accept(value))) {
          s.Moves().Reject();
        }
      }
      return std::make_pair(draws, s.Layout());
    };
    const auto first = run();
    EXPECT_TRUE(run() == first);
  }
}

REGISTER_TYPED_TEST_SUITE_P(InterchangeMovesConformance, SystematicWalkVisitsEveryMoveOnce,
                            AcceptedMovesMatchRecountAndRejectRestores, SameSeedSameDraws);

}  // namespace orv
