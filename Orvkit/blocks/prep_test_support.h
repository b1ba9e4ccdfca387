#pragma once
// Test helpers of the partially replicated design search: a question that
// closes the run after a few chains and a balanced start design drawn for
// given sizes.
#include <gtest/gtest.h>

#include "blocks/prep_allocation.h"
#include "frame/search/search_window_test_doubles.h"
#include "platform/runtime_random.h"

namespace orv {
namespace designtest {

// Closes the run after a number of questions (the user answering Yes).
class ClosingQuestion : public AllocationQuestion {
 public:
  explicit ClosingQuestion(int asks) : asks_(asks) {}
  void Ask() override {
    if (++asked_ >= asks_) closed = true;
  }
  bool closed = false;

 private:
  int asks_;
  int asked_ = 0;
};

struct PrepRequest {
  int v, L, UL;
  double u;
  int br;
};

inline PrepSizes PrepSizesFor(const PrepRequest& q) {
  PrepSizes s;
  EXPECT_TRUE(PrepSizesOf(q.v, q.L, q.UL, q.u, q.br, &s));
  return s;
}

// A balanced start design drawn after Srand(seed).
inline IntRows BalancedStartArray(const PrepSizes& s, uint32_t seed) {
  Srand(seed);
  QuietWindow outer;
  ClosingQuestion question(50);
  AllocationWindow window(outer, [&] { return question.closed; });
  IntRows array;
  EXPECT_TRUE(PrepStartDesign(window, s, &question, &array));
  return array;
}

}  // namespace designtest
}  // namespace orv
