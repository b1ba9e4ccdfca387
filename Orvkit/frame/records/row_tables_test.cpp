#include "frame/records/row_tables.h"

#include <gtest/gtest.h>

namespace {

TEST(RowTables, CopiesOwnTheirCellsAndSizesAreChecked) {
  orv::OwnedRows<int> a(2, 3);
  a[1][2] = 7;
  orv::OwnedRows<int> b = a;
  b[1][2] = 8;
  EXPECT_EQ(a[1][2], 7);
  EXPECT_EQ(b.rows()[1][2], 8);
  orv::OwnedCube<double> c(2, 2, 2);
  c[1][1][1] = 1.5;
  orv::OwnedCube<double> d = c;
  d[1][1][1] = 2.5;
  EXPECT_EQ(c.planes()[1][1][1], 1.5);
  // n x n of n = 2^16 overflows no int but passes the cap; negative extents fail.
  EXPECT_THROW(orv::OwnedRows<double>(1 << 16, 1 << 16), std::bad_alloc);
  EXPECT_THROW(orv::OwnedCube<int>(2, -1, 3), std::bad_alloc);
}

TEST(RowTables, LiteralRowsFillAndEquality) {
  orv::OwnedRows<int> a{{0, 1, 2}, {3, 4, 5}};
  EXPECT_EQ(a.rowCount(), 2);
  EXPECT_EQ(a.colCount(), 3);
  EXPECT_EQ(a[1][0], 3);
  orv::OwnedRows<int> b(2, 3, -1);
  EXPECT_EQ(b[1][2], -1);
  EXPECT_FALSE(a == b);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) b[i][j] = 3 * i + j;
  EXPECT_TRUE(a == b);
  // Same cells, other shape: not equal.
  EXPECT_FALSE(a == (orv::OwnedRows<int>{{0, 1}, {2, 3}, {4, 5}}));
  orv::OwnedCube<int> c(2, 1, 2, 9), d(2, 1, 2, 9);
  EXPECT_TRUE(c == d);
  d[1][0][1] = 0;
  EXPECT_FALSE(c == d);
}

// A zero-filled table comes from fresh zeroed storage: a table resized
// after its cells were written reads zero again, at any size, and a
// non-zero fill still fills every cell.
TEST(RowTables, ResizedTablesAreZeroedAgain) {
  for (int n : {3, 700}) {
    SCOPED_TRACE(n);
    orv::OwnedRows<double> a(n, n, 2.5);
    a.Resize(n, n);
    orv::OwnedCube<int> c(2, n, 4, 7);
    c.Resize(2, n, 4);
    bool zero = true;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) zero = zero && a[i][j] == 0.0 && c[i % 2][i][j % 4] == 0;
    EXPECT_TRUE(zero);
    a.Resize(n, 2, -1.0);
    EXPECT_EQ(a[n - 1][1], -1.0);
    EXPECT_TRUE(a == orv::OwnedRows<double>(n, 2, -1.0));
  }
}

}  // namespace
