#include "frame/row_tables.h"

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

}  // namespace
