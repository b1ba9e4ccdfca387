/*
 * Checks that a throwing hook receives the code and text, and that the default path prints caption
 * and text and exits with the code.
 */
#include "platform/fatal_exit.h"

#include <gtest/gtest.h>

#include "platform/test_hooks.h"

namespace {

TEST(FatalExit, HookSeesCodeAndText) {
  orv::TestHooks hooks;
  try {
    orv::FatalExit(851, "rd996: Memory overrun detected");
    FAIL() << "FatalExit returned";
  } catch (const orv::FatalExitCalled& e) {
    EXPECT_EQ(e.code, 851);
    EXPECT_STREQ(e.what(), "rd996: Memory overrun detected");
  }
}

TEST(FatalExitDeathTest, DefaultEndsTheProcessWithTheCode) {
  // The call runs in a child process, so its real exit does not end the tests.
  EXPECT_EXIT(orv::FatalExit(3, "Simulated annealing level exceeded. Contact supplier", "Size problem"),
              ::testing::ExitedWithCode(3), "Size problem : Simulated annealing level exceeded");
}

}  // namespace
