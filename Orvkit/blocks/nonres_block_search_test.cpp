#include "blocks/nonres_block_search.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "blocks/block_services.h"
#include "frame/numeric/count_services.h"
#include "frame/search/interchange_moves_conformance.h"
#include "frame/numeric/matrix_services.h"
#include "frame/records/test_tables.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

using testing::DoubleTable;
using testing::IntTable;

struct BlockCase {
  int v, k, b, r;
  std::vector<int> groups;  // nested group sizes; empty when not nested
};

NonResBlockSizes SizesOf(const BlockCase& c) {
  NonResBlockSizes sizes;
  sizes.v = c.v;
  sizes.k = c.k;
  sizes.b = c.b;
  sizes.r = c.r;
  sizes.groupSizes = c.groups;
  return sizes;
}

// A connected random start, as the run window makes it.
void ConnectedStart(NonResBlockSearch& s) {
  const NonResBlockSizes& z = s.Sizes();
  RandomPermutationLayout(z.v, z.k, z.b, s.Design());
  s.BuildInformationMatrix();
  while (GaussJordanInverse(z.v, s.Inverse()) != 0) {
    s.RandomInterchange();
    s.RebuildInformationMatrix();
  }
  s.Start();
}

// T + 10 W of the search's design counted from scratch.
double RecountedObjective(NonResBlockSearch& s) {
  const NonResBlockSizes& z = s.Sizes();
  DoubleTable M(z.v, z.v);
  BuildConcurrenceMatrix(z.v, z.k, z.b, z.r, M.rows(), s.Design());
  EXPECT_EQ(GaussJordanInverse(z.v, M.rows()), 0);
  double W = 0.0;
  if (s.Nested()) {
    const int g = static_cast<int>(z.groupSizes.size());
    IntTable groups(z.k, z.b), counts(z.b, g);
    MapPositionsToGroups(z.k, z.b, s.Design(), z.groupSizes.data(), g, groups.rows());
    W = ColumnRepeatCount(g, z.k, z.b, groups.rows(), counts.rows());
  }
  return EfficiencyFromTrace(0, z.v, z.r, M.rows()) + z.nestedWeight * W;
}

// Binary and non-binary layouts, nested and not. Rich enough that no
// interchange disconnects them, so every move of the walk is admissible.
const BlockCase kCases[] = {
    {7, 3, 7, 3, {}},      {9, 3, 12, 4, {}},    {3, 4, 3, 4, {}},
    {6, 4, 6, 4, {}},      {8, 4, 14, 7, {3, 5}}, {10, 3, 30, 9, {5, 5}},
};

// The search as the shared conformance test drives it.
class NonResBlockSubject {
 public:
  using Case = BlockCase;
  static std::vector<Case> Cases() { return {std::begin(kCases), std::end(kCases)}; }
  static constexpr double kTolerance = 1e-10;

  explicit NonResBlockSubject(const Case& c) : search_(SizesOf(c)), moves_(search_, nullptr) {
    ConnectedStart(search_);
  }
  InterchangeMoves& Moves() { return moves_; }
  // The walk's moves: plots of different blocks and treatments with
  // place1 < place2 and line2 >= line1, less those the evaluation refuses
  // (an exchange of two blocks' whole contents changes nothing).
  int64_t MoveCount() const {
    NonResBlockSearch copy = search_;
    const NonResBlockSizes& z = copy.Sizes();
    DoubleTable N(z.v, z.b);
    BuildIncidenceMatrix(z.v, z.k, z.b, copy.Design(), N.rows());
    InterchangeWork work;
    int64_t n = 0;
    PlotExchange m;
    for (m.place1 = 0; m.place1 < z.b; ++m.place1)
      for (m.place2 = m.place1 + 1; m.place2 < z.b; ++m.place2)
        for (m.line1 = 0; m.line1 < z.k; ++m.line1)
          for (m.line2 = m.line1; m.line2 < z.k; ++m.line2) {
            if (copy.Design()[m.line1][m.place1] == copy.Design()[m.line2][m.place2]) continue;
            double value = 0.0;
            n += EvaluateInterchange(z.v, z.k, z.r, m, copy.Design(), N.rows(),
                                     copy.InverseState(), &work, &value) ? 1 : 0;
          }
    return n;
  }
  std::tuple<int, int, int, int> LastMove() const {
    const PlotExchange& m = search_.LastMove();
    return {m.line1, m.place1, m.line2, m.place2};
  }
  OwnedRows<int> Layout() const { return search_.DesignTable(); }
  double KeptCriterion() const { return search_.Objective(); }
  double RecomputedCriterion() const {
    return RecountedObjective(const_cast<NonResBlockSearch&>(search_));
  }

 private:
  NonResBlockSearch search_;
  NonResBlockMoves moves_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(NonResBlock, InterchangeMovesConformance, NonResBlockSubject);

// Over long random walks the kept T, W and M stay those of the design: the
// objective equals a recount and M the rebuilt inverse.
TEST(NonResBlockSearch, AcceptedMovesKeepTheInverseCurrent) {
  for (const BlockCase& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.v << "," << c.k << "," << c.r);
    Srand(23);
    NonResBlockSearch s(SizesOf(c));
    ConnectedStart(s);
    int accepted = 0;
    for (int t = 0; t < 400; ++t) {
      double objective = 0.0;
      if (!s.Propose(t % 5 == 0, &objective)) continue;
      s.Accept(objective);
      ++accepted;
    }
    EXPECT_GT(accepted, 300);
    EXPECT_NEAR(s.Objective(), RecountedObjective(s), 1e-9);
    const NonResBlockSizes& z = s.Sizes();
    DoubleTable M(z.v, z.v);
    BuildConcurrenceMatrix(z.v, z.k, z.b, z.r, M.rows(), s.Design());
    ASSERT_EQ(GaussJordanInverse(z.v, M.rows()), 0);
    for (int i = 0; i < z.v; ++i)
      for (int j = 0; j < z.v; ++j) EXPECT_NEAR(s.Inverse()[i][j], M[i][j], 1e-9);
  }
}

// The products kept beside M (Q, M N, Q N, N'M N, N'Q N) are formed afresh
// from M every 4 v accepted moves: right after such a move they are exactly
// what a refresh from the current M gives, and after a long walk (many
// periods) they stay those of the inverse rebuilt from the design.
TEST(NonResBlockSearch, KeptProductsAreRebuiltOnSchedule) {
  const BlockCase c{9, 3, 12, 4, {}};
  Srand(7);
  NonResBlockSearch s(SizesOf(c));
  ConnectedStart(s);
  const int v = c.v, b = c.b;
  auto expectKept = [&](const BlockInverse& want, double tolerance) {
    const BlockInverse& kept = s.InverseState();
    const std::tuple<const OwnedRows<double>*, const OwnedRows<double>*, int, int> tables[] = {
        {&kept.Q, &want.Q, v, v},     {&kept.MN, &want.MN, v, b},   {&kept.QN, &want.QN, v, b},
        {&kept.NMN, &want.NMN, b, b}, {&kept.NQN, &want.NQN, b, b}};
    for (const auto& [have, expected, rows, columns] : tables)
      for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
          if (tolerance == 0.0) {
            ASSERT_EQ((*have)[i][j], (*expected)[i][j]) << i << "," << j;
          } else {
            ASSERT_NEAR((*have)[i][j], (*expected)[i][j], tolerance) << i << "," << j;
          }
        }
  };
  const int period = NonResBlockSearch::kRefreshCommits * v;
  int accepted = 0;
  for (int t = 0; accepted < 50 * period; ++t) {
    double objective = 0.0;
    if (!s.Propose(t % 3 == 0, &objective)) continue;
    s.Accept(objective);
    if (++accepted % period != 0) continue;
    BlockInverse fresh(v, b);
    CopySquareMatrix(v, s.Inverse(), fresh.M.rows());
    fresh.Refresh(v, c.k, b, s.Design());
    expectKept(fresh, 0.0);
  }
  BlockInverse rebuilt(v, b);
  BuildConcurrenceMatrix(v, c.k, b, c.r, rebuilt.M.rows(), s.Design());
  ASSERT_EQ(GaussJordanInverse(v, rebuilt.M.rows()), 0);
  rebuilt.Refresh(v, c.k, b, s.Design());
  expectKept(rebuilt, 1e-9);
}

}  // namespace
}  // namespace orv
