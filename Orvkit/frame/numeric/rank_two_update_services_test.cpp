#include "frame/numeric/rank_two_update_services.h"

#include <gtest/gtest.h>

#include <cmath>

#include "frame/numeric/matrix_services.h"
#include "frame/records/row_tables.h"
#include "platform/runtime_random.h"

namespace {

using orv::ChangeVector;
using orv::OwnedRows;

// A random symmetric positive definite n x n matrix: B B' / n + I.
OwnedRows<double> RandomInformation(int n) {
  OwnedRows<double> b(n, n), m(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) b[i][j] = orv::Rand() / 32767.0 - 0.5;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = i == j ? 1.0 : 0.0;
      for (int l = 0; l < n; ++l) s += b[i][l] * b[j][l] / n;
      m[i][j] = s;
    }
  return m;
}

OwnedRows<double> Inverse(int n, OwnedRows<double> m) {
  EXPECT_EQ(orv::GaussJordanInverse(n, m.rows()), 0);
  return m;
}

// M + d1 w1 w1' + d2 w2 w2' (sparse w).
OwnedRows<double> Changed(OwnedRows<double> m, const ChangeVector& w1, const ChangeVector& w2,
                         double d1, double d2) {
  for (const auto& [w, d] : {std::pair{&w1, d1}, std::pair{&w2, d2}})
    for (const auto& a : *w)
      for (const auto& b : *w) m[a.index][b.index] += d * a.weight * b.weight;
  return m;
}

double TraceValue(int n, OwnedRows<double>& inverse, double scale) {
  double trace = 0.0;
  for (int i = 0; i < n; ++i) trace += inverse[i][i];
  return scale * (trace - 1.0 / n);
}

ChangeVector RandomChange(int n, int terms) {
  ChangeVector w;
  for (int t = 0; t < terms; ++t) w.push_back({orv::Rand() % n, orv::Rand() / 32767.0 - 0.5});
  return w;
}

// The evaluated trace and the committed inverse equal the inverse rebuilt
// from the changed matrix, for sparse and dense change vectors, either sign
// of the weights, repeated index terms included.
TEST(RankTwoUpdate, EqualsTheRebuiltInverse) {
  orv::Srand(17);
  for (int n : {2, 5, 12, 30}) {
    for (int terms : {1, 3, n}) {
      SCOPED_TRACE("n " + std::to_string(n) + " terms " + std::to_string(terms));
      OwnedRows<double> m = RandomInformation(n);
      OwnedRows<double> a = Inverse(n, m);
      const ChangeVector w1 = RandomChange(n, terms), w2 = RandomChange(n, terms);
      const double d1 = 0.7, d2 = -0.4;
      orv::RankTwoUpdate u;
      double value = -1.0;
      ASSERT_EQ(orv::EvaluateRankTwoUpdate(n, a.rows(), orv::MatrixTrace(n, a.rows()), w1, w2, d1, d2, 3.0, &u, &value), 0);
      OwnedRows<double> rebuilt = Inverse(n, Changed(m, w1, w2, d1, d2));
      EXPECT_NEAR(value, TraceValue(n, rebuilt, 3.0), 1e-11);
      const double trace = orv::CommitSpatialSwap(n, u, a.rows());
      EXPECT_NEAR(trace * 3.0 - 3.0 / n, value, 1e-11);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          ASSERT_NEAR(a[i][j], rebuilt[i][j], 1e-12) << i << "," << j;
          ASSERT_EQ(a[i][j], a[j][i]);
        }
    }
  }
}

// The rank-one form equals the rebuilt inverse of M + d w w' and refuses a
// change that makes M singular (M = I, w = e0, d = -1).
TEST(RankTwoUpdate, RankOneEqualsTheRebuiltInverse) {
  orv::Srand(23);
  for (int n : {2, 7, 20}) {
    OwnedRows<double> m = RandomInformation(n);
    OwnedRows<double> a = Inverse(n, m);
    const ChangeVector w = RandomChange(n, 3);
    orv::RankTwoUpdate u;
    double value = -1.0;
    ASSERT_EQ(orv::EvaluateRankOneUpdate(n, a.rows(), orv::MatrixTrace(n, a.rows()), w, -0.3, 2.0, &u, &value), 0);
    OwnedRows<double> rebuilt = Inverse(n, Changed(m, w, {}, -0.3, 0.0));
    EXPECT_NEAR(value, TraceValue(n, rebuilt, 2.0), 1e-11);
    orv::CommitSpatialSwap(n, u, a.rows());
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) ASSERT_NEAR(a[i][j], rebuilt[i][j], 1e-12) << n;
  }
  OwnedRows<double> identity(3, 3);
  for (int i = 0; i < 3; ++i) identity[i][i] = 1.0;
  orv::RankTwoUpdate u;
  double value = 42.0;
  EXPECT_EQ(orv::EvaluateRankOneUpdate(3, identity.rows(), 3.0, {{0, 1.0}}, -1.0, 1.0, &u, &value), 1);
  EXPECT_EQ(value, 42.0);
}

// The squared form: the same value from A and B = A^2 alone, and a commit
// that leaves A the rebuilt inverse and B its square, over a run of changes.
TEST(RankTwoUpdate, SquaredFormEqualsTheRebuiltInverseAndItsSquare) {
  orv::Srand(29);
  for (int n : {3, 8, 20}) {
    SCOPED_TRACE("n " + std::to_string(n));
    OwnedRows<double> m = RandomInformation(n);
    OwnedRows<double> a = Inverse(n, m), b(n, n);
    orv::SquareSymmetric(n, a.rows(), b.rows());
    double trace = orv::MatrixTrace(n, a.rows());
    for (int step = 0; step < 6; ++step) {
      const ChangeVector w1 = RandomChange(n, 3), w2 = RandomChange(n, 3);
      orv::RankTwoUpdate u;
      double value = 0.0;
      ASSERT_EQ(orv::EvaluateRankTwoUpdateSquared(n, a.rows(), b.rows(), trace, w1, w2, 0.5, -0.3, 2.0,
                                                  &u, &value), 0);
      m = Changed(m, w1, w2, 0.5, -0.3);
      OwnedRows<double> rebuilt = Inverse(n, m), square(n, n);
      EXPECT_NEAR(value, TraceValue(n, rebuilt, 2.0), 1e-10);
      trace = orv::CommitRankTwoUpdateSquared(n, w1, w2, &u, a.rows(), b.rows());
      orv::SquareSymmetric(n, rebuilt.rows(), square.rows());
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          ASSERT_NEAR(a[i][j], rebuilt[i][j], 1e-11);
          ASSERT_NEAR(b[i][j], square[i][j], 1e-10);
        }
    }
  }
}

// The row-by-row square sums each entry in ascending index order, as the
// plain loop does (equal to the last bit), and the poll stops it.
TEST(RankTwoUpdate, SquareEqualsThePlainLoopBitForBitAndStopsOnThePoll) {
  orv::Srand(31);
  const int n = 29;
  OwnedRows<double> a = Inverse(n, RandomInformation(n)), b(n, n);
  ASSERT_TRUE(orv::SquareSymmetric(n, a.rows(), b.rows()));
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      double sum = 0.0;
      for (int l = 0; l < n; ++l) sum += a[i][l] * a[l][j];
      ASSERT_EQ(b[i][j], sum) << i << "," << j;
      ASSERT_EQ(b[j][i], sum);
    }
  orv::WorkPoll stop([] { return false; }, 1);
  EXPECT_FALSE(orv::SquareSymmetric(n, a.rows(), b.rows(), &stop));
  EXPECT_EQ(stop.Polls(), 1);
}

// Removing a direction the matrix cannot lose makes it singular: with M = I,
// w1 = e0 and d1 = -1 the capacitance determinant is 0 and the update is
// refused, leaving the value untouched; a change that keeps M regular with a
// determinant just above the threshold is evaluated.
TEST(RankTwoUpdate, RefusesASingularChange) {
  const int n = 3;
  OwnedRows<double> a(n, n);
  for (int i = 0; i < n; ++i) a[i][i] = 1.0;
  orv::RankTwoUpdate u;
  double value = 42.0;
  const ChangeVector e0 = {{0, 1.0}}, e1 = {{1, 1.0}};
  EXPECT_EQ(orv::EvaluateRankTwoUpdate(n, a.rows(), 3.0, e0, e1, -1.0, 1.0, 1.0, &u, &value), 1);
  EXPECT_EQ(value, 42.0);
  // W = diag(-1/d1 - 1, -1/d2 - 1): d1 = -1/0.9 gives -0.1, d2 = -1/1.2 gives 0.2, det = -0.02.
  EXPECT_EQ(orv::EvaluateRankTwoUpdate(n, a.rows(), 3.0, e0, e1, -1.0 / 0.9, -1.0 / 1.2, 1.0, &u, &value), 0);
  // det -0.005, below the threshold, is refused.
  value = 42.0;
  EXPECT_EQ(orv::EvaluateRankTwoUpdate(n, a.rows(), 3.0, e0, e1, -1.0 / 0.9, -1.0 / 1.05, 1.0, &u, &value), 1);
  EXPECT_EQ(value, 42.0);
}

}  // namespace
