/*
 * Checks the residual matrix in two ways: by properties it must have, and against values found by
 * another route. ReferenceResidual evaluates the textbook formula with plain dense products and a
 * sweep inverse, while the Residual fixture runs the library once and keeps Q and the summaries
 * for the test to inspect. Closed-form values cover the uncorrelated case.
 */
#include "crossover/crossover_residual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crossover/crossover_tables.h"

namespace orv {
namespace {

using Dense = std::vector<std::vector<double>>;

Dense Zeros(int r, int c) { return Dense(size_t(r), std::vector<double>(size_t(c), 0.0)); }

Dense Multiply(const Dense& A, const Dense& B) {
  Dense C = Zeros(int(A.size()), int(B[0].size()));
  for (size_t i = 0; i < A.size(); ++i)
    for (size_t k = 0; k < B.size(); ++k)
      if (A[i][k] != 0.0)
        for (size_t j = 0; j < B[0].size(); ++j) C[i][j] += A[i][k] * B[k][j];
  return C;
}

Dense Transpose(const Dense& A) {
  Dense T = Zeros(int(A[0].size()), int(A.size()));
  for (size_t i = 0; i < A.size(); ++i)
    for (size_t j = 0; j < A[0].size(); ++j) T[j][i] = A[i][j];
  return T;
}

// A generalised inverse of a symmetric non-negative definite matrix: sweep
// every pivot still above the tolerance, zero the rows and columns of the
// others. V^-1 Z G Z' V^-1 does not depend on which g-inverse G is used.
Dense SweepGInverse(Dense A) {
  const int m = int(A.size());
  double largest = 0.0;
  for (int k = 0; k < m; ++k) largest = std::max(largest, std::fabs(A[k][k]));
  std::vector<bool> swept(size_t(m), false);
  for (int k = 0; k < m; ++k) {
    const double d = A[k][k];
    // The tolerance is relative to the largest starting diagonal. In the block 3, -3 / -3, 3 the
    // first pivot is 3 and the second becomes 3 - (-3)(-1) = 0, so it is skipped as dependent.
    if (d <= 1e-9 * largest) continue;
    swept[k] = true;
    for (int j = 0; j < m; ++j) A[k][j] /= d;
    for (int i = 0; i < m; ++i) {
      if (i == k) continue;
      const double b = A[i][k];
      for (int j = 0; j < m; ++j) A[i][j] -= b * A[k][j];
      // The subtraction has just made this entry zero, because the scaled pivot is 1. The slot is
      // reused for the inverse's entry, so b and d had to be saved beforehand.
      A[i][k] = -b / d;
    }
    A[k][k] = 1.0 / d;
  }
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      if (!swept[i] || !swept[j]) A[i][j] = 0.0;
  return A;
}

// Q = V^-1 - V^-1 Z G Z' V^-1 computed densely, independently of the library.
Dense ReferenceResidual(int p, int n, int correlation, double rho) {
  // R comes from the library's own function, so these comparisons test the algebra that follows R
  // and not R itself.
  OwnedRows<double> R;
  Allocate(R, p, p);
  WithinSubjectMatrix(p, correlation, rho, R.rows());
  const int N = p * n;
  Dense V = Zeros(N, N), Z = Zeros(N, p + n);
  for (int s = 0; s < n; ++s) {
    for (int j = 0; j < p; ++j) {
      Z[s * p + j][j] = 1.0;
      Z[s * p + j][p + s] = 1.0;
      for (int k = 0; k < p; ++k) V[s * p + j][s * p + k] = R[j][k];
    }
  }
  const Dense VZ = Multiply(V, Z);
  const Dense G = SweepGInverse(Multiply(Transpose(Z), VZ));
  const Dense P = Multiply(Multiply(VZ, G), Transpose(VZ));
  Dense Q = V;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) Q[i][j] -= P[i][j];
  return Q;
}

struct Residual {
  OwnedRows<double> Q;
  DiagonalSummaries summaries;
  Residual(int p, int n, int correlation, double rho) {
    Allocate(Q, p * n, p * n);
    // EXPECT is used because the fatal ASSERT macros return from the function, which a constructor
    // does not allow.
    EXPECT_TRUE(BuildResidualMatrix(p, n, rho, Q.rows(), correlation, summaries));
  }
};

TEST(BuildResidualMatrix, AnnihilatesPeriodsAndSubjectsUnderEveryCorrelationModel) {
  for (int correlation : {0, 1, 2}) {
    for (int p : {2, 3, 5}) {
      for (int n : {1, 4, 7}) {
        SCOPED_TRACE(testing::Message() << "correlation " << correlation << " p " << p << " n " << n);
        Residual r(p, n, correlation, 0.6);
        const int N = p * n;
        double worst = 0.0;
        for (int u = 0; u < N; ++u) {
          double all = 0.0;
          std::vector<double> byPeriod(size_t(p), 0.0), bySubject(size_t(n), 0.0);
          for (int v = 0; v < N; ++v) {
            worst = std::max(worst, std::fabs(r.Q[u][v] - r.Q[v][u]));
            all += r.Q[u][v];
            // Unit v = s p + j, so v % p is the period and v / p the subject: with p = 3, v = 7 is
            // period 1 of subject 2.
            byPeriod[v % p] += r.Q[u][v];
            bySubject[v / p] += r.Q[u][v];
          }
          worst = std::max(worst, std::fabs(all));
          for (double x : byPeriod) worst = std::max(worst, std::fabs(x));
          for (double x : bySubject) worst = std::max(worst, std::fabs(x));
        }
        EXPECT_LT(worst, 1e-10);
      }
    }
  }
}

TEST(BuildResidualMatrix, UncorrelatedIsTheTwoWayProjection) {
  const int p = 4, n = 5;
  Residual r(p, n, 0, 0.0);
  // A non-zero model number sends this one through the general path with V, so both branches of
  // BuildResidualMatrix must give the same values.
  Residual zeroRho(p, n, 2, 0.0);  // R = I: the same matrix
  for (int u = 0; u < p * n; ++u) {
    for (int v = 0; v < p * n; ++v) {
      // The comparisons count as 0 or 1. For p = 4 and n = 5 the diagonal is 1 - 0.25 - 0.2 + 0.05
      // = 0.6, and two units sharing neither period nor subject give 0.05.
      const double expected = (u == v) - (u / p == v / p) / double(p) - (u % p == v % p) / double(n) +
                              1.0 / (p * n);
      EXPECT_NEAR(r.Q[u][v], expected, 1e-12);
      EXPECT_NEAR(zeroRho.Q[u][v], expected, 1e-12);
    }
  }
}

// Under linear variance A is singular; the partly reduced Gauss-Jordan still
// gives the exact Q.
TEST(BuildResidualMatrix, LinearVarianceMatchesTheGeneralisedInverseFormula) {
  for (int p = 2; p <= 8; ++p) {
    for (int n = 1; n <= 24; ++n) {
      SCOPED_TRACE(testing::Message() << "p " << p << " n " << n);
      Residual r(p, n, 1, 0.0);
      const Dense expected = ReferenceResidual(p, n, 1, 0.0);
      double worst = 0.0;
      for (int u = 0; u < p * n; ++u)
        for (int v = 0; v < p * n; ++v) worst = std::max(worst, std::fabs(r.Q[u][v] - expected[u][v]));
      // One assertion per size on the worst entry; the first size to fail ends the test, and the
      // trace names it.
      ASSERT_LT(worst, 1e-9);
    }
  }
}

TEST(BuildResidualMatrix, ExponentialVarianceMatchesTheFormula) {
  // The negative rho makes the off-diagonal entries of R positive: -0.7 gives 0.7 beside an inner
  // diagonal of 1.49.
  for (double rho : {-0.7, 0.3, 0.9}) {
    Residual r(5, 6, 2, rho);
    const Dense expected = ReferenceResidual(5, 6, 2, rho);
    for (int u = 0; u < 30; ++u)
      for (int v = 0; v < 30; ++v) EXPECT_NEAR(r.Q[u][v], expected[u][v], 1e-10);
  }
}

TEST(BuildResidualMatrix, DiagonalSummaries) {
  Residual two(2, 3, 1, 0.0);
  EXPECT_EQ(two.summaries.R00, 1.0);
  EXPECT_EQ(two.summaries.R11, 1.0);  // the last period of two
  EXPECT_EQ(two.summaries.RLater, 0.0);
  Residual five(5, 3, 2, 0.5);
  EXPECT_EQ(five.summaries.R00, 1.0);
  EXPECT_DOUBLE_EQ(five.summaries.R11, 1.25);
  // The diagonal is 1, 1.25, 1.25, 1.25, 1, and the mean runs over its last three entries.
  EXPECT_DOUBLE_EQ(five.summaries.RLater, (1.25 + 1.25 + 1.0) / 3);
}

}  // namespace
}  // namespace orv
