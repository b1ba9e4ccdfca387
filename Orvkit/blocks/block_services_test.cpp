#include "blocks/block_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame/numeric/count_services.h"
#include "frame/records/test_tables.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

using testing::DoubleTable;
using testing::IntTable;

// Two blocks of three: {0, 0, 1} and {2, 1, 1} (treatment 0 twice in block 0).
TEST(BlockServices, IncidenceAndConcurrenceOfANonBinaryLayout) {
  IntTable layout = {{0, 2}, {0, 1}, {1, 1}};
  DoubleTable X(3, 2, 7.0);
  BuildIncidenceMatrix(3, 3, 2, layout.rows(), X.rows());
  const double incidence[3][2] = {{2, 0}, {1, 2}, {0, 1}};
  for (int t = 0; t < 3; ++t)
    for (int j = 0; j < 2; ++j) EXPECT_EQ(X[t][j], incidence[t][j]);

  // r I - X X' / 3 + J with the replication parameter r = 2 on the diagonal
  // (whatever the layout holds): X X' = [[4, 2, 0], [2, 5, 2], [0, 2, 1]].
  DoubleTable C(3, 3, 7.0);
  BuildConcurrenceMatrix(3, 3, 2, 2, C.rows(), layout.rows());
  const double expected[3][3] = {{3 - 4.0 / 3, 1 - 2.0 / 3, 1.0},
                                 {1 - 2.0 / 3, 3 - 5.0 / 3, 1 - 2.0 / 3},
                                 {1.0, 1 - 2.0 / 3, 3 - 1.0 / 3}};
  for (int s = 0; s < 3; ++s)
    for (int t = 0; t < 3; ++t) EXPECT_DOUBLE_EQ(C[s][t], expected[s][t]) << s << "," << t;
}

// A random layout of v treatments, r rounds of every treatment, in b blocks
// of k (treatments may repeat within a block when k > v).
IntTable RandomLayout(int v, int k, int b, uint32_t seed) {
  IntTable layout(k, b);
  Srand(seed);
  RandomPermutationLayout(v, k, b, layout.rows());
  return layout;
}

// The exchange of two plots with different treatments changes C by -a0 u0 u0' - a1 u1 u1' exactly, for
// binary and non-binary layouts alike.
TEST(BlockServices, InterchangeVectorIsTheExactChangeOfC) {
  struct Case {
    int v, k, b, r;
  };
  const Case cases[] = {{7, 3, 7, 3}, {3, 4, 3, 4}, {6, 4, 6, 4}, {10, 3, 10, 3}, {4, 6, 4, 6}};
  int checked = 0;
  for (const Case& c : cases) {
    IntTable layout = RandomLayout(c.v, c.k, c.b, 17 + c.v);
    DoubleTable X(c.v, c.b), before(c.v, c.v), after(c.v, c.v), U(c.v, 2);
    for (int trial = 0; trial < 80; ++trial) {
      const int p1 = Rand() % c.k, b1 = Rand() % c.b, p2 = Rand() % c.k, b2 = Rand() % c.b;
      // The searches never exchange a treatment with itself.
      if (layout[p1][b1] == layout[p2][b2]) continue;
      BuildIncidenceMatrix(c.v, c.k, c.b, layout.rows(), X.rows());
      BuildConcurrenceMatrix(c.v, c.k, c.b, c.r, before.rows(), layout.rows());
      double a[2];
      int t1 = -1, t2 = -1, count = -1;
      InterchangeVector(c.v, c.k, p1, p2, b1, b2, layout.rows(), a, U.rows(), &t1, &t2, X.rows(), &count);
      ASSERT_EQ(t1, layout[p1][b1]);
      ASSERT_EQ(t2, layout[p2][b2]);
      std::swap(layout[p1][b1], layout[p2][b2]);
      BuildConcurrenceMatrix(c.v, c.k, c.b, c.r, after.rows(), layout.rows());
      int used = 0;
      for (int e = 0; e < 2; ++e) used += std::fabs(a[e]) > 1e-7 ? 1 : 0;
      EXPECT_EQ(count, used);
      for (int s = 0; s < c.v; ++s) {
        for (int t = 0; t < c.v; ++t) {
          double change = 0.0;
          for (int e = 0; e < 2; ++e)
            if (std::fabs(a[e]) > 1e-7) change -= a[e] * U[s][e] * U[t][e];
          ASSERT_NEAR(after[s][t] - before[s][t], change, 1e-12)
              << c.v << "," << c.k << " move " << trial << " at " << s << "," << t;
        }
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 250);
}

TEST(BlockServices, ExchangesThatLeaveCAloneGiveNoVector) {
  // Blocks {t1, t1, t2} and {t1, t2, t2}: exchanging a t1 of the first with a
  // t2 of the second only swaps the two blocks' contents.
  IntTable layout = {{0, 0}, {0, 1}, {1, 1}};
  DoubleTable X(2, 2), U(2, 2, 5.0);
  BuildIncidenceMatrix(2, 3, 2, layout.rows(), X.rows());
  double a[2];
  int t1, t2, count = -1;
  InterchangeVector(2, 3, 0, 1, 0, 1, layout.rows(), a, U.rows(), &t1, &t2, X.rows(), &count);
  EXPECT_EQ(t1, 0);
  EXPECT_EQ(t2, 1);
  EXPECT_NEAR(a[0], 0.0, 1e-15);
  EXPECT_NEAR(a[1], 0.0, 1e-15);
  EXPECT_EQ(count, 0);

  // Two plots of one block: no change at all, column 0 cleared.
  InterchangeVector(2, 3, 0, 2, 1, 1, layout.rows(), a, U.rows(), &t1, &t2, X.rows(), &count);
  EXPECT_EQ(a[0], 0.0);
  EXPECT_EQ(a[1], 0.0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(U[0][0], 0.0);
  EXPECT_EQ(U[1][0], 0.0);
}

}  // namespace
}  // namespace orv
