#include "crossover/crossover_run_dialog.h"

#include <gtest/gtest.h>

#include "frame/message_gate.h"
#include "platform/test_hooks.h"

namespace {

TEST(CXRunDialog, OutOfMemoryIsReportedThroughTheGateAndEndsTheWindow) {
  orv::TestHooks hooks;
  SetPopupsEnabled(true);
  CXOverDialog window;
  window.m_bRunning = 1;
  window.ReportOutOfMemory();
  ASSERT_EQ(hooks.boxes.size(), 1u);
  EXPECT_EQ(hooks.boxes[0].text, "Not enough memory to run this design");
  EXPECT_EQ(hooks.boxes[0].caption, " ");
  EXPECT_EQ(hooks.boxes[0].type, MB_ICONHAND);
  EXPECT_EQ(window.m_bRunning, 0);
  EXPECT_TRUE(window.IsEnded());
  EXPECT_EQ(window.TemplateId(), orv::IDD_CROSSOVER_RUN_WINDOW);
}

TEST(CXRunDialog, GaussJordanInverseOfTheWindow) {
  CXRunDialog window;
  double a[2][2] = {{2.0, 1.0}, {1.0, 1.0}};
  double* rows[2] = {a[0], a[1]};
  EXPECT_EQ(window.GaussJordanInverse(2, rows), 0);
  EXPECT_DOUBLE_EQ(a[0][0], 1.0);
  EXPECT_DOUBLE_EQ(a[0][1], -1.0);
  EXPECT_DOUBLE_EQ(a[1][1], 2.0);
  double singular[2][2] = {{1.0, 1.0}, {1.0, 1.0}};
  double* singularRows[2] = {singular[0], singular[1]};
  EXPECT_EQ(window.GaussJordanInverse(2, singularRows), 1);
}

}  // namespace
