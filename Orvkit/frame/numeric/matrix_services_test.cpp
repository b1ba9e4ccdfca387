#include "frame/numeric/matrix_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame/records/test_tables.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

using testing::DoubleTable;
using testing::IntTable;

// A random symmetric positive definite n x n matrix (B B' + n I).
DoubleTable RandomSpd(int n, uint32_t seed) {
  Srand(seed);
  DoubleTable B(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) B[i][j] = Rand() / 32767.0 - 0.5;
  }
  DoubleTable A(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      double sum = (i == j) ? n : 0.0;
      for (int l = 0; l < n; ++l) sum += B[i][l] * B[j][l];
      A[i][j] = sum;
    }
  }
  return A;
}

TEST(GaussJordanInverse, SmallMatricesByHand) {
  DoubleTable M = {{2, 1}, {1, 1}};
  EXPECT_EQ(GaussJordanInverse(2, M.rows()), 0);
  EXPECT_DOUBLE_EQ(M[0][0], 1.0);
  EXPECT_DOUBLE_EQ(M[0][1], -1.0);
  EXPECT_DOUBLE_EQ(M[1][0], -1.0);
  EXPECT_DOUBLE_EQ(M[1][1], 2.0);

  DoubleTable S = {{1, 2}, {2, 4}};
  EXPECT_EQ(GaussJordanInverse(2, S.rows()), 1);

  // A pivot of exactly 1e-7 is singular.
  DoubleTable tiny = {{1e-7}};
  EXPECT_EQ(GaussJordanInverse(1, tiny.rows()), 1);
  DoubleTable small = {{2e-7}};
  EXPECT_EQ(GaussJordanInverse(1, small.rows()), 0);
  EXPECT_NEAR(small[0][0], 5e6, 1e-3);

  // Row interchanges: a zero leading entry.
  DoubleTable P = {{0, 1, 0}, {0, 0, 2}, {4, 0, 0}};
  EXPECT_EQ(GaussJordanInverse(3, P.rows()), 0);
  const double expected[3][3] = {{0, 0, 0.25}, {1, 0, 0}, {0, 0.5, 0}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(P[i][j], expected[i][j]);
  }
}

// The O(n^3) services stop within one pivot step (one row of a product) of
// the poll's refusal, and a poll that always goes on changes nothing.
TEST(GaussJordanInverse, APollStopsItWithinAStepAndOtherwiseChangesNothing) {
  const int n = 12;
  DoubleTable A = RandomSpd(n, 7);
  DoubleTable plain = A, polled = A;
  ASSERT_EQ(GaussJordanInverse(n, plain.rows()), 0);
  WorkPoll always([] { return true; }, 1);
  ASSERT_EQ(GaussJordanInverse(n, polled.rows(), nullptr, &always), 0);
  EXPECT_EQ(always.Polls(), n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) EXPECT_EQ(polled[i][j], plain[i][j]);

  int asked = 0;
  WorkPoll stopAtThird([&] { return ++asked < 3; }, 1);
  DoubleTable stopped = A;
  EXPECT_EQ(GaussJordanInverse(n, stopped.rows(), nullptr, &stopAtThird), kInverseInterrupted);
  EXPECT_EQ(asked, 3);

  DoubleTable product(n, n);
  asked = 0;
  WorkPoll stopAtFirst([&] { return ++asked < 1; }, 1);
  EXPECT_FALSE(IndexedProduct(A.rows(), A.rows(), product.rows(), n, n, n, &stopAtFirst));
  EXPECT_EQ(asked, 1);
  DoubleTable swept = A;
  double trace = 0.0;
  asked = 0;
  EXPECT_FALSE(SweptTrace(n, swept.rows(), &trace, &stopAtFirst));
  EXPECT_EQ(asked, 0);  // stopped already: asked no more
}

// The row-by-row product sums every entry in the same order as the plain
// triple loop: the results are equal to the last bit.
TEST(IndexedProduct, EqualsThePlainTripleLoopBitForBit) {
  // Sizes off the blocks of four and across the tiles of 128 and 256.
  const int n = 37, m = 131, p = 263;
  Srand(11);
  DoubleTable A(n, m), B(m, p), C(n, p);
  for (int i = 0; i < n; ++i)
    for (int l = 0; l < m; ++l) A[i][l] = Rand() / 3277.0 - 5.0;
  for (int l = 0; l < m; ++l)
    for (int j = 0; j < p; ++j) B[l][j] = Rand() / 32767.0 - 0.3;
  ASSERT_TRUE(IndexedProduct(A.rows(), B.rows(), C.rows(), n, m, p));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) {
      double sum = 0.0;
      for (int l = 0; l < m; ++l) sum += A[i][l] * B[l][j];
      ASSERT_EQ(C[i][j], sum) << i << "," << j;
    }
}

// The factor's inverse agrees with Gauss-Jordan's on positive definite
// matrices of sizes around the row groups, refuses a singular one (the
// information matrix of a disconnected design) and stops on the poll.
TEST(SymmetricPositiveInverse, AgreesWithGaussJordanAndRefusesSingularMatrices) {
  for (int n : {1, 2, 5, 16, 17, 40, 67}) {
    SCOPED_TRACE(n);
    DoubleTable A = RandomSpd(n, 100 + n);
    DoubleTable gj = A, spd = A;
    ASSERT_EQ(GaussJordanInverse(n, gj.rows()), 0);
    ASSERT_EQ(SymmetricPositiveInverse(n, spd.rows()), 0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        ASSERT_NEAR(spd[i][j], gj[i][j], 1e-13) << i << "," << j;
        ASSERT_EQ(spd[i][j], spd[j][i]);
      }
  }
  // C of two disconnected halves {0, 1}, {2, 3} (blocks of 2, r = 2): singular.
  DoubleTable C = {{1, -1, 0, 0}, {-1, 1, 0, 0}, {0, 0, 1, -1}, {0, 0, -1, 1}};
  EXPECT_EQ(SymmetricPositiveInverse(4, C.rows()), 1);
  DoubleTable A = RandomSpd(40, 3);
  int asked = 0;
  WorkPoll stop([&] { return ++asked < 2; }, 1);
  EXPECT_EQ(SymmetricPositiveInverse(40, A.rows(), &stop), kInverseInterrupted);
  EXPECT_EQ(asked, 2);
}

// The trace through the factor alone equals the trace of the whole inverse,
// and a' M^-1 a its quadratic form, around the row groups; the same
// refusals and stops as the inverse.
TEST(SymmetricPositiveInverseTrace, EqualsTheTraceAndFormOfTheInverse) {
  for (int n : {1, 2, 15, 16, 17, 33, 67}) {
    SCOPED_TRACE(n);
    DoubleTable A = RandomSpd(n, 200 + n);
    DoubleTable inverse = A, factored = A;
    ASSERT_EQ(SymmetricPositiveInverse(n, inverse.rows()), 0);
    std::vector<double> a(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) a[static_cast<size_t>(i)] = (i % 3) - 0.5;
    double trace = 0.0, form = 0.0, expectedTrace = 0.0, expectedForm = 0.0;
    for (int i = 0; i < n; ++i) {
      expectedTrace += inverse[i][i];
      for (int j = 0; j < n; ++j) expectedForm += a[i] * inverse[i][j] * a[j];
    }
    ASSERT_EQ(SymmetricPositiveInverseTrace(n, factored.rows(), a.data(), &trace, &form), 0);
    EXPECT_NEAR(trace, expectedTrace, 1e-13 * expectedTrace);
    EXPECT_NEAR(form, expectedForm, 1e-13 * std::fabs(expectedForm) + 1e-15);
  }
  DoubleTable C = {{1, -1, 0, 0}, {-1, 1, 0, 0}, {0, 0, 1, -1}, {0, 0, -1, 1}};
  double trace = 0.0;
  EXPECT_EQ(SymmetricPositiveInverseTrace(4, C.rows(), nullptr, &trace), 1);
  DoubleTable A = RandomSpd(40, 3);
  int asked = 0;
  WorkPoll stop([&] { return ++asked < 2; }, 1);
  EXPECT_EQ(SymmetricPositiveInverseTrace(40, A.rows(), nullptr, &trace, nullptr, &stop),
            kInverseInterrupted);
  EXPECT_EQ(asked, 2);
}

TEST(GaussJordanInverse, ProductWithOriginalIsIdentity) {
  for (int n : {1, 4, 9}) {
    DoubleTable A = RandomSpd(n, 17u + n);
    // Break symmetry so that column interchanges are exercised.
    for (int i = 0; i < n; ++i) A[i][(i + 1) % n] += 0.3 * (i + 1);
    DoubleTable inverse(A);
    ASSERT_EQ(GaussJordanInverse(n, inverse.rows()), 0);
    DoubleTable product(n, n);
    IndexedProduct(A.rows(), inverse.rows(), product.rows(), n, n, n);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) EXPECT_NEAR(product[i][j], i == j ? 1.0 : 0.0, 1e-12);
    }
  }
}

TEST(SweepPivotChecked, FullSweepGivesDiagonalOfInverse) {
  const int n = 6;
  DoubleTable A = RandomSpd(n, 99);
  DoubleTable inverse(A);
  ASSERT_EQ(GaussJordanInverse(n, inverse.rows()), 0);
  DoubleTable swept(A);
  double sign[n];
  for (double& s : sign) s = 1.0;
  int singular = 0;
  for (int p = 0; p < n; ++p) SweepPivotChecked(n, swept.rows(), sign, p, &singular);
  EXPECT_EQ(singular, 0);
  double trace = 0.0;
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(swept[i][i], inverse[i][i], 1e-12);
    trace += inverse[i][i];
  }
  EXPECT_NEAR(EfficiencyFromTrace(1, n, 1, swept.rows()), trace + 1.0, 1e-12);
}

// The full sweep's trace is the trace of the inverse; a singular matrix
// (a zero row) is reported as such.
TEST(SweepPivotChecked, SweptTraceIsTheTraceOfTheInverse) {
  const int n = 5;
  DoubleTable A = RandomSpd(n, 7);
  DoubleTable inverse(A);
  ASSERT_EQ(GaussJordanInverse(n, inverse.rows()), 0);
  double expected = 0.0;
  for (int i = 0; i < n; ++i) expected += inverse[i][i];
  double trace = 0.0;
  ASSERT_TRUE(SweptTrace(n, A.rows(), &trace));
  EXPECT_NEAR(trace, expected, 1e-12);

  DoubleTable singular = {{2, 1, 0}, {1, 2, 0}, {0, 0, 0}};
  trace = -1.0;
  EXPECT_FALSE(SweptTrace(3, singular.rows(), &trace));
  EXPECT_EQ(trace, -1.0);
}

TEST(SweepPivotChecked, PivotThreshold) {
  double sign[1] = {1.0};
  DoubleTable accepted = {{1e-7}};
  int singular = 0;
  SweepPivotChecked(1, accepted.rows(), sign, 0, &singular);
  EXPECT_EQ(singular, 0);
  EXPECT_NEAR(accepted[0][0], 1e7, 1e-3);
  EXPECT_EQ(sign[0], -1.0);

  DoubleTable refused = {{9e-8}};
  SweepPivotChecked(1, refused.rows(), sign, 0, &singular);
  EXPECT_EQ(singular, 1);
  EXPECT_EQ(refused[0][0], 9e-8);
  EXPECT_EQ(sign[0], -1.0);
}

TEST(SweepPivot, SweepsTwoByTwoToItsInverse) {
  DoubleTable m = {{2, 1}, {1, 1}};
  double sign[2] = {1, 1}, det = 1.0;
  SweepPivot(2, m.rows(), sign, 0, &det);
  SweepPivot(2, m.rows(), sign, 1, &det);
  EXPECT_DOUBLE_EQ(m[0][0], 1.0);
  EXPECT_DOUBLE_EQ(m[0][1], -1.0);
  EXPECT_DOUBLE_EQ(m[1][1], 2.0);
  EXPECT_DOUBLE_EQ(det, 1.0);
}

TEST(SweepPivot, SweepsSpdMatricesToTheInverseAndDeterminant) {
  for (int n : {3, 4, 7}) {
    DoubleTable m = RandomSpd(n, 11u + n), original(m);
    std::vector<double> sign(n, 1.0);
    double det = 1.0;
    for (int p = 0; p < n; ++p) SweepPivot(n, m.rows(), sign.data(), p, &det);
    // M^-1 M = I, reading the inverse from the upper triangle.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int l = 0; l < n; ++l) sum += (i <= l ? m[i][l] : m[l][i]) * original[l][j];
        EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-12) << n << " " << i << " " << j;
      }
    // The determinant from an independent elimination.
    DoubleTable lu(original);
    double reference = 1.0;
    for (int c = 0; c < n; ++c) {
      reference *= lu[c][c];
      for (int r = c + 1; r < n; ++r) {
        const double f = lu[r][c] / lu[c][c];
        for (int j = c; j < n; ++j) lu[r][j] -= f * lu[c][j];
      }
    }
    EXPECT_NEAR(det, reference, 1e-12 * reference);
  }
}

// A pivot of exactly 1e-7 sweeps; one below it only sets the determinant
// to 0 and leaves matrix and signs as they were.
TEST(SweepPivot, PivotThreshold) {
  for (double pivot : {1e-7, 0.99e-7}) {
    DoubleTable m = {{pivot, 0.5}, {0.0, 3.0}};
    double sign[2] = {1, 1}, det = 2.0;
    SweepPivot(2, m.rows(), sign, 0, &det);
    if (pivot >= 1e-7) {
      EXPECT_DOUBLE_EQ(det, 2e-7);
      EXPECT_DOUBLE_EQ(m[0][0], 1e7);
      EXPECT_EQ(sign[0], -1.0);
    } else {
      EXPECT_EQ(det, 0.0);
      EXPECT_EQ(m[0][0], pivot);
      EXPECT_EQ(m[0][1], 0.5);
      EXPECT_EQ(m[1][1], 3.0);
      EXPECT_EQ(sign[0], 1.0);
    }
  }
}

TEST(MatrixServices, EfficiencyFromTrace) {
  DoubleTable M = {{0.5, 9}, {9, 0.25}};
  EXPECT_DOUBLE_EQ(EfficiencyFromTrace(0, 2, 4, M.rows()), 4 * (0.75 - 0.5));
  EXPECT_DOUBLE_EQ(EfficiencyFromTrace(1, 2, 4, M.rows()), 4 * (0.75 + 0.25));
}

TEST(MatrixServices, CopyProductAndConstants) {
  DoubleTable A = {{1, 2, 3}, {4, 5, 6}};
  DoubleTable B = {{1, 0}, {0, 1}, {2, -1}};
  DoubleTable C(2, 2, 99.0);
  IndexedProduct(A.rows(), B.rows(), C.rows(), 2, 3, 2);
  EXPECT_EQ(C[0][0], 7.0);
  EXPECT_EQ(C[0][1], -1.0);
  EXPECT_EQ(C[1][0], 16.0);
  EXPECT_EQ(C[1][1], -1.0);

  DoubleTable copy(2, 2);
  CopySquareMatrix(2, C.rows(), copy.rows());
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) EXPECT_EQ(copy[i][j], C[i][j]);
  }

  IntTable I(3, 3, 7), J(3, 3, 7);
  SetIdentityMatrix(3, I.rows());
  SetOnesMatrix(3, J.rows());
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(I[i][j], i == j ? 1 : 0);
      EXPECT_EQ(J[i][j], 1);
    }
  }
}

TEST(MatrixServices, KroneckerProductInPlace) {
  IntTable A(4, 4);  // a 2 x 2 factor in a 4 x 4 store
  A[0][0] = 1; A[0][1] = 2;
  A[1][0] = 3; A[1][1] = 4;
  IntTable B = {{0, 5}, {6, 7}};
  KroneckerProductInPlace(2, 2, A.rows(), B.rows());
  const int expected[4][4] = {{0, 5, 0, 10}, {6, 7, 12, 14}, {0, 15, 0, 20}, {18, 21, 24, 28}};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(A[i][j], expected[i][j]) << i << "," << j;
  }
}

}  // namespace
}  // namespace orv
