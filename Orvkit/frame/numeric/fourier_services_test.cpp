/*
 * Checks the Fourier services against independent references: a dense complex inverse, directly
 * evaluated cosines and closed-form entries. Seeded helpers build a symmetric matrix, or a
 * Hermitian one held as separate real and imaginary parts A and B. AsComplex joins the parts so
 * that ComplexInverse can supply the expected values. The services work on the split parts, and
 * the results are compared entry by entry and through the trace. Tolerances are used where
 * rounding differs; exact equality is required for symmetry, antisymmetry and exact zeros.
 */
#include "frame/numeric/fourier_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "platform/runtime_random.h"

namespace orv {
namespace {

using Complex = std::complex<double>;
using CMatrix = std::vector<std::vector<Complex>>;

// A random symmetric positive definite matrix: G G' + n I.
OwnedRows<double> RandomSpd(int n, uint32_t seed) {
  // Seeding here fixes the whole matrix, and also any Rand() calls a caller makes afterwards.
  Srand(seed);
  OwnedRows<double> g(n, n), m(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) g[i][j] = Rand() / 32767.0 - 0.5;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // The += needs m to start at zero, as nothing else clears it.
      for (int l = 0; l < n; ++l) m[i][j] += g[i][l] * g[j][l];
      // G G' has no negative eigenvalue, so the added 1 keeps every eigenvalue at 1 or more, up to
      // rounding, and elimination pivots stay well away from zero.
      if (i == j) m[i][j] += 1.0;
    }
  return m;
}

// Dense complex inverse by Gauss-Jordan with partial pivoting (reference).
CMatrix ComplexInverse(CMatrix a) {
  const int n = static_cast<int>(a.size());
  CMatrix inv(n, std::vector<Complex>(n, 0.0));
  for (int i = 0; i < n; ++i) inv[i][i] = 1.0;
  for (int c = 0; c < n; ++c) {
    int p = c;
    for (int r = c + 1; r < n; ++r)
      if (std::abs(a[r][c]) > std::abs(a[p][c])) p = r;
    // Swapping whole rows in both matrices applies the same row operation to each, so inv ends as
    // the inverse with no reordering afterwards.
    std::swap(a[p], a[c]);
    std::swap(inv[p], inv[c]);
    // Copied first, because a[c][c] itself becomes 1 when the loop reaches j = c and later entries
    // would then be divided by the wrong value.
    const Complex d = a[c][c];
    for (int j = 0; j < n; ++j) {
      a[c][j] /= d;
      inv[c][j] /= d;
    }
    for (int r = 0; r < n; ++r) {
      if (r == c) continue;
      // A copy again: a[r][c] turns to 0 at j = c, while inv and the columns after c still need
      // the old factor.
      const Complex f = a[r][c];
      for (int j = 0; j < n; ++j) {
        a[r][j] -= f * a[c][j];
        inv[r][j] -= f * inv[c][j];
      }
    }
  }
  return inv;
}

// A random Hermitian positive definite H = A + iB: A from RandomSpd plus a
// small antisymmetric B keeps H positive definite.
void RandomHermitian(int n, uint32_t seed, OwnedRows<double>* A, OwnedRows<double>* B) {
  *A = RandomSpd(n, seed);
  *B = OwnedRows<double>(n, n);
  // Rand() continues the sequence seeded inside RandomSpd, so A must be drawn before B for a seed
  // to give the same pair. The diagonal of B stays as constructed and must be zero. With Rand() in
  // 0..32767 an entry is at most 0.15 in size, so for n = 6 a row of B sums to at most 5 x 0.15 =
  // 0.75, below the 1 added to A's diagonal.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      (*B)[i][j] = 0.3 * (Rand() / 32767.0 - 0.5);
      (*B)[j][i] = -(*B)[i][j];
    }
}

CMatrix AsComplex(const OwnedRows<double>& A, const OwnedRows<double>& B) {
  const int n = A.rowCount();
  CMatrix h(n, std::vector<Complex>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) h[i][j] = Complex(A[i][j], B[i][j]);
  return h;
}

TEST(SweepInverse, FillsBothTrianglesAndStopsAtASingularPivot) {
  OwnedRows<double> m = RandomSpd(5, 3u), original = m;
  std::vector<double> sign(5);
  double det = 0.0;
  ASSERT_TRUE(SweepInverse(5, m.rows(), sign.data(), &det));
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) EXPECT_EQ(m[i][j], m[j][i]);
  EXPECT_GT(det, 0.0);

  // Rows 0 and 1 equal: the second pivot vanishes.
  OwnedRows<double> s(3, 3);
  // Sweeping row 0 leaves 1 - 1 x 1 / 1 = 0 at (1, 1), exactly and without rounding. As det still
  // holds the positive value of the first call, the check for 0 also shows that a failure
  // overwrites it.
  const double values[3][3] = {{1, 1, 0.2}, {1, 1, 0.2}, {0.2, 0.2, 2}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s[i][j] = values[i][j];
  std::vector<double> sign3(3);
  EXPECT_FALSE(SweepInverse(3, s.rows(), sign3.data(), &det));
  EXPECT_EQ(det, 0.0);
}

TEST(FourierTables, SymmetricWithUnitRowZeroAndRealHalfFrequency) {
  // One odd and one even size: only an even b has a half frequency, whose sines sin(pi j) vanish.
  for (int b : {5, 6}) {
    OwnedRows<double> c(b, b), s(b, b);
    BuildFourierTables(b, c.rows(), s.rows());
    for (int i = 0; i < b; ++i) {
      EXPECT_EQ(c[0][i], 1.0);
      EXPECT_EQ(s[0][i], 0.0);
      for (int j = 0; j < b; ++j) {
        EXPECT_EQ(c[i][j], c[j][i]);
        EXPECT_EQ(s[i][j], s[j][i]);
        // Reducing i j modulo b keeps the angle within one turn, so the reference loses no
        // accuracy to large arguments.
        EXPECT_NEAR(c[i][j], std::cos(2 * M_PI * ((i * j) % b) / b), 1e-14);
      }
    }
    if (b % 2 == 0) {
      for (int j = 0; j < b; ++j) EXPECT_NEAR(s[b / 2][j], 0.0, 1e-14);
    }
  }
}

TEST(InvertTwoByTwoBlock, InvertsTheHermitianMatrixNotItsConjugate) {
  // H = [[a, b + ic], [b - ic, d]] with D = ad - b^2 - c^2: the inverse's
  // imaginary part is [[0, -c/D], [c/D, 0]].
  const double a = 3, b = 0.5, c = 0.75, d = 2;
  double r0[2] = {a, b}, r1[2] = {b, d}, i0[2] = {0, c}, i1[2] = {-c, 0};
  double* R[2] = {r0, r1};
  double* I[2] = {i0, i1};
  // Here D = 6 - 0.25 - 0.5625 = 5.1875.
  const double D = a * d - b * b - c * c;
  InvertTwoByTwoBlock(R, I, D);
  EXPECT_DOUBLE_EQ(r0[0], d / D);
  EXPECT_DOUBLE_EQ(r0[1], -b / D);
  EXPECT_DOUBLE_EQ(r1[0], -b / D);
  EXPECT_DOUBLE_EQ(r1[1], a / D);
  EXPECT_DOUBLE_EQ(i0[1], -c / D);
  EXPECT_DOUBLE_EQ(i1[0], c / D);
  EXPECT_EQ(i0[0], 0.0);
  EXPECT_EQ(i1[1], 0.0);
  // H H^-1 = I.
  const Complex h[2][2] = {{{a, 0}, {b, c}}, {{b, -c}, {d, 0}}};
  const Complex g[2][2] = {{{r0[0], i0[0]}, {r0[1], i0[1]}}, {{r1[0], i1[0]}, {r1[1], i1[1]}}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      // Entry (0, 0) is (6 + (0.5 + 0.75i)(-0.5 + 0.75i)) / D = (6 - 0.8125) / 5.1875 = 1. With
      // the conjugate inverse it would be (6.3125 - 0.75i) / 5.1875, so a wrong sign in the
      // imaginary part cannot pass.
      const Complex sum = h[i][0] * g[0][j] + h[i][1] * g[1][j];
      EXPECT_NEAR(std::abs(sum - Complex(i == j ? 1.0 : 0.0)), 0.0, 1e-15);
    }
}

TEST(InvertHermitianParts, GivesTheComplexInverseAndItsTrace) {
  for (int n : {1, 3, 6}) {
    OwnedRows<double> A, B;
    RandomHermitian(n, 40u + n, &A, &B);
    const CMatrix reference = ComplexInverse(AsComplex(A, B));
    OwnedRows<double> re(n, n), im(n, n);
    FrequencyInverseWork work(n);
    double trace = 0.0;
    ASSERT_TRUE(InvertHermitianParts(n, A.rows(), B.rows(), re.rows(), im.rows(), &work, &trace));
    double expected = 0.0;
    for (int i = 0; i < n; ++i) {
      // The inverse of a Hermitian matrix is Hermitian, so its diagonal is real and the real parts
      // alone give the trace.
      expected += reference[i][i].real();
      for (int j = 0; j < n; ++j) {
        EXPECT_NEAR(re[i][j], reference[i][j].real(), 1e-12);
        EXPECT_NEAR(im[i][j], reference[i][j].imag(), 1e-12);
      }
    }
    EXPECT_NEAR(trace, expected, 1e-12);
  }
}

// Row and column p change by -a (e g* + g e*): e = e_p as in a shift move
// (g_p = 0), or e = e_p - e_p2 as in an exchange of two rows (g purely
// imaginary at p and p2). The general form (U written out) and the row form
// give the trace of the direct inverse, and either commit leaves it stored.
TEST(HermitianRankTwoUpdate, TraceAndCommitEqualTheDirectInverse) {
  struct Case {
    // p2 = -1 means a single row: no index equals it, so e keeps only its +1 at p.
    int p, p2;
    std::vector<Complex> g;
    bool rowForm;
  };
  const std::vector<Case> cases = {
      {2, -1, {{0.3, 0.2}, {-0.5, -0.1}, {0, 0}, {0.2, -0.4}, {-0.1, 0.3}}, false},
      {2, -1, {{0.3, 0.2}, {-0.5, -0.1}, {0, 0}, {0.2, -0.4}, {-0.1, 0.3}}, true},
      {1, 3, {{0.3, -0.2}, {0.0, 0.15}, {-0.5, 0.1}, {0.0, 0.15}, {0.2, 0.4}}, false},
      {1, 3, {{0.3, -0.2}, {0.0, 0.15}, {-0.5, 0.1}, {0.0, 0.15}, {0.2, 0.4}}, true},
  };
  const int n = 5;
  const double a = 0.1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.p2) + (c.rowForm ? " row form" : " general form"));
    OwnedRows<double> A, B;
    RandomHermitian(n, 77u, &A, &B);
    CMatrix h = AsComplex(A, B);
    OwnedRows<double> re(n, n), im(n, n);
    FrequencyInverseWork work(n);
    double trace = 0.0;
    ASSERT_TRUE(InvertHermitianParts(n, A.rows(), B.rows(), re.rows(), im.rows(), &work, &trace));

    double norm2 = 0.0;
    for (const Complex& x : c.g) norm2 += std::norm(x);
    // With u0 = nu e + g and u1 = nu e - g, u0 u0* - u1 u1* = 2 nu (e g* + g e*). The change a (e
    // g* + g e*) is therefore a / (2 nu) times that difference, and the calls below pass the
    // reciprocal, 2 nu / a. For the first case |g|^2 = 0.69, so nu is about 0.831 and the argument
    // about 16.6.
    const double nu = std::sqrt(norm2);
    std::vector<Complex> u0(n), u1(n);
    for (int i = 0; i < n; ++i) {
      const double ei = i == c.p ? 1.0 : (i == c.p2 ? -1.0 : 0.0);
      u0[i] = nu * ei + c.g[i];
      u1[i] = nu * ei - c.g[i];
      for (int j = 0; j < n; ++j) {
        const double ej = j == c.p ? 1.0 : (j == c.p2 ? -1.0 : 0.0);
        // In the exchange cases g is 0.15i at both rows, so at (1, 1) the two terms cancel, -0.15i
        // + 0.15i = 0, while at (1, 3) they add to -0.3i and h gains 0.03i.
        h[i][j] -= a * (ei * std::conj(c.g[j]) + c.g[i] * ej);
      }
    }
    const CMatrix reference = ComplexInverse(h);
    double expected = 0.0;
    for (int i = 0; i < n; ++i) expected += reference[i][i].real();

    HermitianRankTwoUpdate update(n);
    double det = 0.0;
    const double change =
        c.rowForm ? update.TraceChangeOfRows(re.rows(), im.rows(), c.p, c.p2, nu, c.g.data(),
                                             2.0 * nu / a, &det)
                  : update.TraceChange(re.rows(), im.rows(), u0.data(), u1.data(), 2.0 * nu / a,
                                       &det);
    EXPECT_NEAR(trace + change, expected, 1e-12);
    EXPECT_NE(det, 0.0);
    // Commit receives no vectors or scale, so it depends on what the preceding trace call left in
    // update. re and im must still hold the inverse that call was given.
    update.Commit(re.rows(), im.rows());
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(im[i][i], 0.0);
      for (int j = 0; j < n; ++j) {
        EXPECT_NEAR(re[i][j], reference[i][j].real(), 1e-12);
        EXPECT_NEAR(im[i][j], reference[i][j].imag(), 1e-12);
        EXPECT_EQ(re[i][j], re[j][i]);
        EXPECT_EQ(im[i][j], -im[j][i]);
      }
    }
  }
}

}  // namespace
}  // namespace orv
