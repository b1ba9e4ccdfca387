#pragma once
// Alpha design sizes for the tests: a row of a case table becomes the
// checked sizes.
#include <gtest/gtest.h>

#include <vector>

#include "blocks/alpha_design.h"

namespace orv {
namespace designtest {

struct AlphaCase {
  int k, s, r;
  bool contiguous;
  int n;
  std::vector<int> groups;
};

inline AlphaSizes SizesFor(const AlphaCase& c) {
  AlphaSizes sizes;
  const char* error = nullptr;
  EXPECT_TRUE(AlphaSizesOf(c.k, c.s, c.r, c.contiguous, c.n, c.groups, &sizes, &error));
  return sizes;
}

}  // namespace designtest
}  // namespace orv
