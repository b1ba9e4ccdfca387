/*
 * Checks matrix handles, arithmetic, solvers, error texts, the registry and printing against
 * hand-computed values or a second way of computing them. FromRows builds the inputs, ExpectNear
 * compares a result with nested lists, and MessageOf turns an expected throw into a string. A
 * tolerance of 0.0 demands equal values, which the small integer cases can meet, while solver
 * results get a small allowance. Registry checks use a baseline or compare ids, because the
 * registry and the id counter belong to the whole process.
 */
#include "matrix.h"

#include "exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

namespace qel {
namespace {

// The first row sets the column count, so no later row may be longer; a shorter one leaves zeros
// at its end. No rows give a 0 x 0 matrix.
Matrix FromRows(const std::vector<std::vector<double>>& rows) {
  Matrix m = MakeMatrix(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()), 0.0);
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = 0; j < rows[i].size(); ++j) m(static_cast<int>(i), static_cast<int>(j)) = rows[i][j];
  return m;
}

// The shape is asserted before elements are read, because element access is unchecked. A failed
// ASSERT leaves this helper only, and the calling test goes on.
void ExpectNear(const Matrix& m, const std::vector<std::vector<double>>& expected, double tol) {
  ASSERT_EQ(m.Rows(), static_cast<int>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(m.Columns(), static_cast<int>(expected[i].size()));
    for (std::size_t j = 0; j < expected[i].size(); ++j)
      EXPECT_NEAR(m(static_cast<int>(i), static_cast<int>(j)), expected[i][j], tol) << i << "," << j;
  }
}

// An empty string means that nothing was thrown. Exceptions of other types pass through and fail
// the test.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const exception& e) {
    return e.what();
  }
  return "";
}

TEST(Matrix, CopiedHandlesShareStorageAndCopyMatrixDoesNot) {
  Matrix a = MakeMatrix(2, 2, 1.0);
  Matrix shared = a;
  shared.Fill(5.0);
  EXPECT_EQ(a(1, 1), 5.0);
  EXPECT_EQ(shared.Id(), a.Id());

  Matrix deep = CopyMatrix(a);
  deep.Fill(7.0);
  EXPECT_EQ(a(0, 0), 5.0);
  EXPECT_NE(deep.Id(), a.Id());

  Matrix assigned;
  EXPECT_FALSE(assigned.HasStorage());
  assigned = a;
  assigned(0, 1) = 3.0;
  EXPECT_EQ(a(0, 1), 3.0);

  const int id = a.Id();
  a = a;  // self-assignment keeps the storage
  EXPECT_TRUE(MatrixRegistryContains(id));
  EXPECT_EQ(a(0, 1), 3.0);
}

TEST(Matrix, InPlaceOperationsChangeEverySharingHandle) {
  Matrix a = FromRows({{1, 2}, {3, 4}});
  Matrix view = a;
  Matrix r = a.Scale(2.0);
  EXPECT_EQ(r.Id(), a.Id());
  EXPECT_EQ(view(1, 1), 8.0);
  // The factors 2 and 0.5 cancel exactly. Adding ones then gives {{2, 3}, {4, 5}}, and the
  // subtraction takes the corner from 5 to 3, all read through view.
  a.ScaleAssign(0.5);
  a.PlusAssign(FromRows({{1, 1}, {1, 1}}));
  a.MinusAssign(FromRows({{0, 0}, {0, 2}}));
  ExpectNear(view, {{2, 3}, {4, 3}}, 0.0);

  // TimesAssign changes the shape of the shared storage.
  a.TimesAssign(FromRows({{1}, {1}}));
  // view was never assigned again, yet it sees the new 2 x 1 shape and the row sums 2 + 3 = 5 and
  // 4 + 3 = 7.
  EXPECT_EQ(view.Rows(), 2);
  EXPECT_EQ(view.Columns(), 1);
  ExpectNear(view, {{5}, {7}}, 0.0);
}

TEST(Matrix, ArithmeticAgainstHandComputedCases) {
  const Matrix a = FromRows({{1, 2, 3}, {4, 5, 6}});
  const Matrix b = FromRows({{7, 8}, {9, 10}, {11, 12}});
  // The first element is 1 x 7 + 2 x 9 + 3 x 11 = 58.
  ExpectNear(a.Times(b), {{58, 64}, {139, 154}}, 0.0);
  ExpectNear(a.Transpose(), {{1, 4}, {2, 5}, {3, 6}}, 0.0);
  ExpectNear(a.Plus(a), {{2, 4, 6}, {8, 10, 12}}, 0.0);
  ExpectNear(a.Minus(FromRows({{1, 1, 1}, {1, 1, 1}})), {{0, 1, 2}, {3, 4, 5}}, 0.0);
  ExpectNear(a.SubMatrix(0, 1, 1, 2), {{2, 3}, {5, 6}}, 0.0);
  ExpectNear(a.SubMatrixOfRows({1, 0, 1}, 0, 1), {{4, 5}, {1, 2}, {4, 5}}, 0.0);
  EXPECT_EQ(a.Trace(), 6.0);  // (0,0) + (1,1) of a 2 x 3 matrix
  ExpectNear(IdentityMatrix(2, 3), {{1, 0, 0}, {0, 1, 0}}, 0.0);
  ExpectNear(MakeMatrix(1, 2, 2.5), {{2.5, 2.5}}, 0.0);
}

TEST(Matrix, ProductsWithZerosAreBitEqualToTheFullAscendingSum) {
  // Sparse, block-diagonal and signed-zero factors, as V^-1 and the designs
  // of the searches are; the product must equal the plain k-ascending sum
  // bit for bit, and a zero times an infinity must still give NaN.
  const double inf = std::numeric_limits<double>::infinity();
  // The second row holds only zeros of either sign, so its sparse sum has no terms at all.
  const std::vector<std::vector<double>> a = {
      {0.0, -0.0, 2.0 / 3, 0.0, -1.0 / 3}, {-0.0, 0.0, 0.0, 0.0, 0.0}, {1e-300, 0.0, 0.1, 0.0, 0.7}};
  // The last column holds an infinity and so takes the full sum; the other two are finite and take
  // the sum that skips zeros.
  const std::vector<std::vector<double>> b = {
      {1.0, -0.0, inf}, {-2.5, 0.0, 1.0}, {0.3, -0.0, 2.0}, {7.0, 0.0, 0.0}, {-0.2, -0.0, 1.0}};
  const Matrix c = FromRows(a).Times(FromRows(b));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      for (int k = 0; k < 5; ++k) s += a[i][k] * b[k][j];
      // NaN compares unequal even to itself, so it needs its own branch.
      if (std::isnan(s)) {
        EXPECT_TRUE(std::isnan(c(i, j))) << i << "," << j;
      } else {
        EXPECT_EQ(c(i, j), s) << i << "," << j;
        // EXPECT_EQ treats 0.0 and -0.0 as equal, so the sign is compared separately.
        EXPECT_EQ(std::signbit(c(i, j)), std::signbit(s)) << i << "," << j;
      }
    }
  EXPECT_TRUE(std::isnan(c(1, 2)));  // -0 x inf in the full sum
  EXPECT_FALSE(std::signbit(c(1, 1)));  // +0.0, never -0.0

  // Random sparse matrices: the same bits as the plain sum.
  std::uint32_t state = 12345;
  // The fixed start gives the same matrices on each run. The shift drops the low bits, which
  // repeat with short periods in a generator of this kind and would spoil the % 2 and % 3 draws.
  const auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int round = 0; round < 20; ++round) {
    std::vector<std::vector<double>> x(7, std::vector<double>(9)), y(9, std::vector<double>(4));
    // About a third of the elements become zeros of either sign and the rest lie between -1000 and
    // about 1119. All are finite, so these products use the sum that skips zeros throughout.
    for (auto* m : {&x, &y})
      for (auto& row : *m)
        for (double& e : row) e = next() % 3 == 0 ? (next() % 2 ? 0.0 : -0.0) : (static_cast<double>(next()) / 7919.0 - 1000.0);
    const Matrix z = FromRows(x).Times(FromRows(y));
    for (int i = 0; i < 7; ++i)
      for (int j = 0; j < 4; ++j) {
        double s = 0.0;
        for (int k = 0; k < 9; ++k) s += x[i][k] * y[k][j];
        EXPECT_EQ(z(i, j), s);
        EXPECT_EQ(std::signbit(z(i, j)), std::signbit(s));
      }
  }
}

TEST(Matrix, ErrorsCarryTheirFixedTexts) {
  const Matrix a = MakeMatrix(2, 3, 1.0);
  EXPECT_EQ(MessageOf([&] { a.Plus(MakeMatrix(3, 2, 0.0)); }), "Matrix dimensions must agree.");
  EXPECT_EQ(MessageOf([&] { a.MinusAssign(MakeMatrix(2, 2, 0.0)); }), "Matrix dimensions must agree.");
  EXPECT_EQ(MessageOf([&] { a.Times(a); }), "Matrix inner dimensions must agree.");
  EXPECT_EQ(MessageOf([&] { a.TimesAssign(a); }), "Matrix inner dimensions must agree.");
  EXPECT_EQ(MessageOf([&] { a.Determinant(); }), "IllegalArgument: Matrix must be square.");
  // The transpose has 3 rows against factors of a 2 x 2 matrix, so the row check fails before any
  // solving.
  EXPECT_EQ(MessageOf([&] { LuSolve(LuFactor(IdentityMatrix(2, 2)), a.Transpose()); }),
            "IllegalArgument: Matrix row dimensions must agree.");
  EXPECT_EQ(MessageOf([&] { QrSolve(QrFactor(a.Transpose()), a); }),
            "IllegalArgument: Matrix row dimensions must agree.");
  EXPECT_EQ(MessageOf([&] { FromRows({{1, 2}, {2, 4}}).Inverse(); }), "InvalidRequest: Matrix is singular.");
  // Exactly rank deficient: the second column is left with a zero norm.
  EXPECT_EQ(MessageOf([&] { FromRows({{1, 1}, {0, 0}, {0, 0}}).Inverse(); }),
            "InvalidRequest: Matrix is rank deficient.");
  // Here the second column is zero from the start, while above it only becomes zero below the
  // diagonal after the first reflection.
  EXPECT_EQ(MessageOf([&] { FromRows({{1, 0}, {2, 0}, {3, 0}}).Inverse(); }),
            "InvalidRequest: Matrix is rank deficient.");
  // Bounds are inclusive, so row 2 is already outside a matrix of two rows.
  EXPECT_EQ(MessageOf([&] { a.SubMatrix(0, 2, 0, 0); }), "ArrayIndexOutOfBounds: Sub-matrix indices");
  EXPECT_EQ(MessageOf([&] { a.SubMatrix(-1, 0, 0, 0); }), "ArrayIndexOutOfBounds: Sub-matrix indices");
  EXPECT_EQ(MessageOf([&] { a.SubMatrixOfRows({0, 2}, 0, 1); }), "ArrayIndexOutOfBounds: Sub-matrix indices");
  EXPECT_EQ(MessageOf([&] { a.SubMatrixOfRows({0}, 1, 3); }), "ArrayIndexOutOfBounds: Sub-matrix indices");
  // Only the fact of a throw is checked here, not its text.
  EXPECT_NE(MessageOf([] { MakeMatrix(-1, 3, 0.0); }), "");
}

TEST(Matrix, DeterminantByLuFollowsThePivotRules) {
  EXPECT_EQ(FromRows({{1, 2}, {3, 4}}).Determinant(), -2.0);
  const double singular = FromRows({{1, 2}, {2, 4}}).Determinant();
  EXPECT_EQ(singular, 0.0);
  EXPECT_TRUE(std::signbit(singular));  // the pivot sign survives: -0.0
  EXPECT_EQ(FromRows({{2, 1}, {-2, 3}}).Determinant(), 8.0);  // tie: the upper row stays the pivot
  // Swapping on the tie would give the same determinant, -1 x -2 x 4 = 8, so only the factors show
  // which row was kept.
  const LuFactors tie = LuFactor(FromRows({{2, 1}, {-2, 3}}));
  EXPECT_EQ(tie.pivot, (std::vector<int>{0, 1}));
  EXPECT_EQ(tie.pivotSign, 1);
  const LuFactors moved = LuFactor(FromRows({{1, 2}, {3, 4}}));
  EXPECT_EQ(moved.pivot, (std::vector<int>{1, 0}));
  EXPECT_EQ(moved.pivotSign, -1);
  EXPECT_FALSE(IsNonsingular(LuFactor(FromRows({{1, 2}, {2, 4}}))));
}

TEST(Matrix, InverseAndSolve) {
  const Matrix a = FromRows({{4, 7, 2}, {3, 6, 1}, {2, 5, 3}});
  // The determinant of a is 9, so the LU path applies; the product differs from the identity only
  // by rounding.
  const Matrix product = a.Times(a.Inverse());
  ExpectNear(product, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1e-12);

  // Least squares inverse of a full-column-rank 3 x 2 matrix.
  const Matrix tall = FromRows({{1, 0}, {0, 1}, {1, 1}});
  ExpectNear(tall.Inverse(), {{2.0 / 3, -1.0 / 3, 1.0 / 3}, {-1.0 / 3, 2.0 / 3, 1.0 / 3}}, 1e-15);

  // QR solve equals the normal-equation solution.
  const Matrix rhs = FromRows({{1}, {2}, {4}});
  // The normal matrix is square and is inverted by LU, so this route shares no solver with the QR
  // one. Here A'b = (5, 6), and both should give (4/3, 7/3).
  const Matrix normal = tall.Transpose().Times(tall).Inverse().Times(tall.Transpose().Times(rhs));
  const Matrix qr = Solve(tall, rhs);
  ExpectNear(qr, {{normal(0, 0)}, {normal(1, 0)}}, 1e-14);

  // det(AB) = det A det B
  const Matrix b = FromRows({{1, 2, 0}, {0, 1, 3}, {4, 0, 1}});
  // The determinants are 9 and 25, so both sides are near 225.
  EXPECT_NEAR(a.Times(b).Determinant(), a.Determinant() * b.Determinant(), 1e-9);
}

TEST(Matrix, RegistryHoldsExactlyTheLiveStorages) {
  const std::size_t baseline = MatrixRegistrySize();
  int id = -1;
  {
    Matrix a = MakeMatrix(3, 3, 0.0);
    Matrix b = a;
    Matrix c = CopyMatrix(a);
    id = a.Id();
    // Three handles but two storages: b shares a's, and c has its own.
    EXPECT_EQ(MatrixRegistrySize(), baseline + 2);
    a = c;  // b still holds the first storage
    EXPECT_TRUE(MatrixRegistryContains(id));
    // b was the last handle of the first storage, so its entry goes at this assignment and not at
    // the end of the scope.
    b = c;
    EXPECT_FALSE(MatrixRegistryContains(id));
  }
  EXPECT_EQ(MatrixRegistrySize(), baseline);
  EXPECT_GT(MakeMatrix(1, 1, 0.0).Id(), id);  // ids are never reused
}

TEST(Matrix, DisplayPrintsFixedWidthElements) {
  const Matrix a = FromRows({{1, -2.5}, {10, 0}});
  std::ostringstream out;
  // DisplayMatrix takes the storage itself, so one is built directly, outside the registry, and
  // printed to a string. Each element fills six characters and a space, so every row ends in a
  // space, and an empty line closes the output.
  DisplayMatrix(*std::make_shared<Matrix_>(a.Storage()), 2, 2, out);
  EXPECT_EQ(out.str(), "displaying matrix\n  1.00  -2.50 \n 10.00   0.00 \n\n");
}

}  // namespace
}  // namespace qel
