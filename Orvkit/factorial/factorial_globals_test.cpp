/*
 * Checks label order, returned count and the refusal of too many factors, all against the same
 * shared globals.
 */
#include "factorial/factorial_globals.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/state/shared_globals.h"

namespace orv {
namespace {

TEST(FactorialGlobals, ThreeFactorsGiveMainEffectsThenPairs) {
  ASSERT_EQ(6, SetEffectLabels(3));
  EXPECT_EQ(6, g_NumberOfEffects);
  const char* expected[] = {"     E1", "     E2", "     E3", "     E12", "     E13", "     E23"};
  for (int e = 0; e < 6; ++e) EXPECT_EQ(std::string(expected[e]), g_EffectLabels[e]) << e;
  EXPECT_EQ(1, SetEffectLabels(1));
  EXPECT_EQ(-1, SetEffectLabels(10));  // 55 effects do not fit
  // The refused call kept the one-factor count.
  EXPECT_EQ(1, g_NumberOfEffects);
  // Cleared so that later tests do not see this count.
  g_NumberOfEffects = 0;
}

}  // namespace
}  // namespace orv
