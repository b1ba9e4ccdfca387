// Runs alone in its process: the first storage a process creates has id 0.
#include "matrix.h"

#include <gtest/gtest.h>

TEST(MatrixFirstId, FirstStorageOfTheProcessHasIdZeroAndIdsAreNotReused) {
  const int first = qel::MakeMatrix(1, 1, 0.0).Id();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(qel::MakeMatrix(2, 2, 0.0).Id(), 1);
  EXPECT_EQ(qel::CopyMatrix(qel::IdentityMatrix(2, 2)).Id(), 3);
}
