// The latinized pass over the resolvable factorial classes' own moves.
#include "factorial/contiguous_group_terms.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "factorial/resolvable_factorial_block.h"
#include "factorial/resolvable_factorial_rowcol.h"
#include "frame/numeric/count_services.h"
#include "frame/search/latinize_groups.h"
#include "frame/numeric/row_column_groups.h"
#include "frame/search/search_values.h"
#include "frame/search/search_window_test_doubles.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

// The pass's options in the factorial classes.
LatinizeOptions FactorialPassOptions(int v, int r) {
  LatinizeOptions o;
  o.pairs = int64_t{r} * v * (v - 1) / 2;
  o.restartStep = -1;
  o.ratioForm = true;
  o.drawInSystematic = true;
  return o;
}

// Counts the proposals and notes, after every applied one, whether the
// criteria were at their bounds.
class WatchedSubject : public LatinizeSubject {
 public:
  explicit WatchedSubject(GroupedFactorialMoves& moves) : moves_(moves) {}
  double ProposeGroupInterchange(bool systematic) override {
    ++proposals;
    return moves_.ProposeGroupInterchange(systematic);
  }
  void ApplyGroupInterchange() override {
    moves_.ApplyGroupInterchange();
    atBoundsAfterApply.push_back(moves_.AtGroupBounds());
  }
  double GroupValue() const override { return moves_.GroupValue(); }
  bool AtGroupBounds() const override { return moves_.AtGroupBounds(); }
  void ResetGroupWalk() override { moves_.ResetGroupWalk(); }

  int64_t proposals = 0;
  std::vector<bool> atBoundsAfterApply;

 private:
  GroupedFactorialMoves& moves_;
};

struct BlockLayout {
  BlockLayout(int v, int k, int c, int r, int ncc, std::vector<int> longSizes, uint32_t seed)
      : layout(r, k, c), moves(v, k, c, r, layout.planes()) {
    Srand(seed);
    RandomInitialLayout(v, k, c, r, layout.planes());
    EXPECT_TRUE(moves.BuildColumnGroups(ncc, longSizes));
    moves.Columns().Activate(v, ContiguityMinimum(v, k, c, ncc, longSizes));
  }
  OwnedCube<int> layout;
  ResolvableFactorialBlockMoves moves;
};

struct RowColumnLayout {
  RowColumnLayout(int rows, int cols, int r, int ncc, int ncr, std::vector<int> longSizes,
                  bool byColumns, bool byRows, uint32_t seed)
      : v(rows * cols), layout(r, rows, cols), moves(v, rows, cols, r, layout.planes(), false) {
    Srand(seed);
    RandomInitialLayout(v, rows, cols, r, layout.planes());
    EXPECT_TRUE(moves.BuildGroups(ncc, ncr, longSizes));
    if (byColumns) moves.Columns().Activate(v, ColumnContiguityBound(v, rows, cols, ncc, longSizes));
    if (byRows) {
      moves.Rows().Activate(v, RowContiguityBound(v, rows, cols, ncr, LongRowGroupSizes(longSizes)));
    }
  }
  int v;
  OwnedCube<int> layout;
  ResolvableFactorialRowColumnMoves moves;
};

// A start at its bound (one column group of every block: any layout)
// gains nothing: the descent ends after Nlat failed proposals with the
// fallback gains, and the annealing would start at T0 = 2.0, dmin 0.0001.
TEST(LatinizedPass, StartAtTheBoundEndsTheDescentAfterNlatFailures) {
  BlockLayout s(6, 2, 3, 3, 3, {3}, 5);
  ASSERT_TRUE(s.moves.AtGroupBounds());
  WatchedSubject subject(s.moves);
  LatinizeMoves moves(subject);
  QuietWindow quiet;
  LatinizeWindow window(quiet, moves);
  const LatinizeOptions options = FactorialPassOptions(6, 3);
  EXPECT_EQ(options.pairs, 45);
  s.moves.StartDescentWalk();
  const DescentResult d = LatinizeDescent(window, moves, options, subject.GroupValue());
  EXPECT_EQ(subject.proposals, 45);
  EXPECT_TRUE(subject.atBoundsAfterApply.empty());
  EXPECT_EQ(d.largest, 2.0);
  EXPECT_EQ(d.smallest, 0.0001);
  const AnnealingOptions a = AnnealingOptionsFor(SearchKind::kPreSearch, d, options.pairs);
  EXPECT_EQ(a.T0, 2.0);
  EXPECT_EQ(a.dmin, 0.0001);
}

// The caps: the descent runs all Nlat failures, the annealing takes at
// most 10000 for its coldest walk and 100000 trials per chain.
TEST(LatinizedPass, CapsApplyInTheAnnealingOnly) {
  const LatinizeOptions options = FactorialPassOptions(150, 3);
  EXPECT_EQ(options.pairs, 33525);
  EXPECT_EQ(DescentOptionsFor(SearchKind::kPreSearch, options.pairs).steps, 33525);
  DescentResult d;
  d.largest = 2.0;
  d.smallest = 0.0001;
  const AnnealingOptions a = AnnealingOptionsFor(SearchKind::kPreSearch, d, options.pairs);
  EXPECT_EQ(a.coldestTrials, 10000);
  EXPECT_LE(a.trials, 100000);
}

// The pass alone brings the column criterion to its bound: 30 and 16 for
// the block layouts, 24 for the row-column one (where, with two full
// groups and two replicates, no connected design has it). It stops at the
// first applied proposal at the bound.
TEST(LatinizedPass, ReachesTheColumnBoundAndStopsThere) {
  struct Case {
    bool rowColumn;
    int v, k, c, r, ncc;
    double bound;
  };
  const Case cases[] = {{false, 6, 2, 3, 3, 2, 30.0}, {false, 6, 2, 3, 2, 2, 16.0},
                        {true, 12, 2, 6, 2, 3, 24.0}};
  for (const Case& t : cases) {
    for (uint32_t seed = 1; seed <= 5; ++seed) {
      std::unique_ptr<BlockLayout> block;
      std::unique_ptr<RowColumnLayout> rowColumn;
      GroupedFactorialMoves* moves = nullptr;
      ContiguousDirection* columns = nullptr;
      if (t.rowColumn) {
        rowColumn = std::make_unique<RowColumnLayout>(t.k, t.c, t.r, t.ncc, 1, std::vector<int>{t.r},
                                                      true, false, seed);
        moves = &rowColumn->moves;
        columns = &rowColumn->moves.Columns();
      } else {
        block = std::make_unique<BlockLayout>(t.v, t.k, t.c, t.r, t.ncc, std::vector<int>{t.r}, seed);
        moves = &block->moves;
        columns = &block->moves.Columns();
      }
      EXPECT_EQ(columns->bound, t.bound);
      if (moves->AtGroupBounds()) continue;
      WatchedSubject subject(*moves);
      QuietWindow window;
      moves->StartDescentWalk();
      ASSERT_TRUE(LatinizeGroups(window, subject, FactorialPassOptions(t.v, t.r)));
      EXPECT_EQ(columns->criterion, t.bound);
      OwnedCube<int> counts;
      EXPECT_EQ(ContiguityCriterion(t.v, columns->layout, &counts), t.bound);
      ASSERT_FALSE(subject.atBoundsAfterApply.empty());
      for (size_t i = 0; i + 1 < subject.atBoundsAfterApply.size(); ++i)
        EXPECT_FALSE(subject.atBoundsAfterApply[i]);
    }
  }
}

// Rows only: the column direction plays no part and always passes; the
// pass brings the row criterion to its bound.
TEST(LatinizedPass, RowsOnlyLeaveTheColumnsOut) {
  RowColumnLayout s(4, 3, 3, 1, 2, {2, 1}, false, true, 8);
  EXPECT_FALSE(s.moves.Columns().active);
  EXPECT_TRUE(s.moves.Columns().AtBound());
  for (int i = 0; i < 20; ++i) {
    s.moves.InterchangeTreatments(false);
    EXPECT_EQ(s.moves.Columns().ProposedTerm(), 0.0);
  }
  QuietWindow window;
  s.moves.StartDescentWalk();
  ASSERT_TRUE(LatinizeGroups(window, s.moves, FactorialPassOptions(12, 3)));
  EXPECT_EQ(s.moves.Rows().criterion, s.moves.Rows().bound);
  EXPECT_EQ(s.moves.Columns().criterion, 0.0);
}

// The long row groups of long column groups (3, 2) are (2, 2, 1); column
// groups of 3 over 7 columns are 3, 3 and 1.
TEST(LatinizedPass, GroupSizes) {
  RowColumnLayout s(2, 7, 5, 3, 1, {3, 2}, true, true, 2);
  EXPECT_EQ(s.moves.Rows().layout.longSizes, (std::vector<int>{2, 2, 1}));
  EXPECT_EQ(s.moves.Columns().layout.groupSizes, (std::vector<int>{3, 3, 1}));
}

}  // namespace
}  // namespace orv
